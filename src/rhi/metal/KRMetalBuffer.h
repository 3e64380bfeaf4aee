// A buffer of the Metal device. A static buffer lives in its own shared Metal buffer, replaced on
// every write so work already recorded keeps the old contents. A dynamic buffer keeps its contents
// on the CPU and stages them into the frame's upload ring at most once per commit unless written
// again, so every command buffer sees the contents as they were when it first bound the buffer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;

class KRMetalBuffer final : public KRRhiBuffer {
public:
    struct Binding {
        std::shared_ptr<KRMtlBuffer> buffer; // null for an empty static buffer
        std::uint64_t offset = 0;
    };

    KRMetalBuffer(KRMetalDevice& device, const KRRhiBufferDesc& desc, const void* initialData, const char* label);

    const KRRhiBufferDesc& desc() const override { return m_desc; }
    void write(const void* data, std::size_t bytes) override;
    // Ignored when the range reaches past the contents.
    void writeRange(std::size_t offset, const void* data, std::size_t bytes) override;
    // What to bind for the command buffer being recorded.
    Binding binding();
    std::uint64_t size() const { return m_size; }
    // Held weakly by shader programs to learn that the buffer is gone.
    std::weak_ptr<const int> liveness() const { return m_liveness; }

private:
    bool dynamic() const { return m_desc.usage != 0; }
    void fillStatic(const void* data, std::size_t bytes);
    void stage();

    KRMetalDevice& m_device;
    KRRhiBufferDesc m_desc;
    std::string m_label;
    std::uint64_t m_size = 0;
    std::shared_ptr<KRMtlBuffer> m_static;
    std::vector<std::uint8_t> m_shadow;
    std::shared_ptr<KRMtlBuffer> m_stagedBuffer;
    std::uint64_t m_stagedOffset = 0;
    std::uint8_t* m_stagedAddress = nullptr;
    std::uint32_t m_stagedGeneration = 0;
    std::shared_ptr<const int> m_liveness = std::make_shared<const int>(0);
};
