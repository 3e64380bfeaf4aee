#include "legacy/KRCarFormat.h"

#include "legacy/KRByteCursor.h"

#include <algorithm>

CarFace readCarFace(KRByteCursor& cursor)
{
    CarFace face;
    for (std::int32_t& v : face.v) {
        v = cursor.getInt32("face");
    }
    for (std::int32_t& u : face.tu) {
        u = cursor.getInt32("face");
    }
    for (std::int32_t& v : face.tv) {
        v = cursor.getInt32("face");
    }
    face.flags = cursor.getUint16("face");
    const auto rest = cursor.getBytes(sizeof face.rest, "face");
    std::copy(rest.begin(), rest.end(), face.rest);
    return face;
}

CarVertex readCarVertex(KRByteCursor& cursor)
{
    CarVertex vertex;
    vertex.x = cursor.getFloat("vertex");
    vertex.y = cursor.getFloat("vertex");
    vertex.z = cursor.getFloat("vertex");
    vertex.owner = cursor.getInt16("vertex");
    vertex.hide = cursor.getInt16("vertex");
    return vertex;
}
