// The two query kinds of the OpenGL back end: samples passed and GPU time elapsed.
#pragma once
#include "rhi/KRRhiDevice.h"

// A GL query that the command list begins and ends; ready once ended and the result is available.
class KRGLQuery {
public:
    KRGLQuery();
    ~KRGLQuery();
    KRGLQuery(const KRGLQuery&) = delete;
    KRGLQuery& operator=(const KRGLQuery&) = delete;

    unsigned name() const { return m_name; }
    void markEnded() { m_ended = true; }
    bool ready() const;
    std::uint64_t result() const; // waits for the result

private:
    unsigned m_name = 0;
    bool m_ended = false;
};

class KRGLOcclusionQuery final : public KRRhiOcclusionQuery {
public:
    bool ready() const override { return query.ready(); }
    // Samples passed as the driver's 32-bit count.
    std::uint64_t samplesPassed() const override { return static_cast<std::uint32_t>(query.result()); }
    KRGLQuery query;
};

class KRGLElapsedQuery final : public KRRhiElapsedQuery {
public:
    bool ready() const override { return query.ready(); }
    std::uint64_t nanoseconds() const override { return query.result(); }
    KRGLQuery query;
};
