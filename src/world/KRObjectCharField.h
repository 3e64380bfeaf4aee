// The char and blood marks left on world objects, held by the terrain renderer for the object
// passes that draw them. No marks are recorded yet, so the field holds nothing.
#pragma once

class KRObjectCharField {};
