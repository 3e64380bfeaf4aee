// Reads glTF accessors into plain lists after checking that every element lies inside its
// buffer view and buffer. Data it cannot read safely (sparse accessors, accessors without a
// buffer view, ranges past the buffer, unexpected component types) is refused with a reason.
#pragma once
#include <tiny_gltf.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRGLTFAccessorReader {
public:
    explicit KRGLTFAccessorReader(const tinygltf::Model& document) : m_document(document) {}

    // Components per element: 2, 3, 4 for the vector types, 1 for every other type.
    static int componentsOf(int type);

    // The accessor's elements as 32-bit floats, components per element in a row.
    std::optional<std::vector<float>> floats(int accessor, std::string& problem) const;
    // The accessor's 8-, 16- or 32-bit unsigned values widened to 32 bits.
    std::optional<std::vector<std::uint32_t>> indices(int accessor, std::string& problem) const;
    // The accessor's element count; 0 for an index outside the list.
    std::size_t countOf(int accessor) const;

private:
    struct Range {
        const unsigned char* first = nullptr;
        std::size_t count = 0;
        std::size_t stride = 0;
    };
    // Where the accessor's elements of elementSize bytes lie, after every bound was checked.
    std::optional<Range> checkedRange(int accessor, std::size_t elementSize, std::size_t stride,
                                      std::string& problem) const;

    const tinygltf::Model& m_document;
};
