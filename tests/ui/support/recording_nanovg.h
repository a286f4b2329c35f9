// A NanoVG context without GL whose render callbacks record every fill, stroke and text draw
// with its paint, scissor and vertices, and every texture, so tests can read what was drawn.
#pragma once

#include "nanovg.h"

#include <cstdint>
#include <vector>

namespace testing_nanovg {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Bounds {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
};

// One render call of the context. The vertices are NanoVG's own: without edge antialiasing a
// fill's are the path's points, a stroke's are a strip of pairs on both sides of the line.
struct Call {
    enum class Kind { fill, stroke, triangles };
    Kind kind = Kind::fill;
    NVGpaint paint {};  // innerColor is the fill or stroke colour after global alpha
    NVGscissor scissor {};
    float strokeWidth = 0.0f;  // strokes: as NanoVG hands it on
    std::vector<std::vector<Point>> paths;  // fills and strokes: vertices per path; triangles: one

    NVGcolor color() const { return paint.innerColor; }
    Bounds bounds() const;
    // Strokes: the centre line, as the midpoints of the strip's pairs without repeats.
    std::vector<Point> centerLine() const;
    // Fills: the mean of the vertices and their mean distance from it (a circle's centre and
    // radius).
    Point centroid() const;
    float meanRadius() const;
    // The scissor as a rect (x, y, width, height); false when there is none.
    bool scissorRect(float out[4]) const;
};

struct Texture {
    int id = 0;
    int type = 0;  // NVG_TEXTURE_ALPHA or NVG_TEXTURE_RGBA
    int width = 0;
    int height = 0;
    int flags = 0;
    std::vector<uint8_t> data;  // RGBA images: width * height * 4 bytes as handed over
    bool deleted = false;
};

// Owns a context of the given canvas size with a frame begun. Not thread-safe; one per test.
class RecordingNanoVG {
public:
    explicit RecordingNanoVG(float width = 800.0f, float height = 600.0f);
    ~RecordingNanoVG();
    RecordingNanoVG(const RecordingNanoVG&) = delete;
    RecordingNanoVG& operator=(const RecordingNanoVG&) = delete;

    NVGcontext* context() const { return context_; }
    // Ends the frame and begins the next one; the records stay.
    void nextFrame();
    // Forgets the recorded calls (the textures stay).
    void clearCalls() { calls.clear(); }

    const Texture* texture(int id) const;
    // The RGBA textures not yet deleted.
    int liveImageCount() const;

    std::vector<Call> calls;
    std::vector<Texture> textures;

    // For the callbacks.
    Texture* mutableTexture(int id);

private:
    NVGcontext* context_ = nullptr;
    float width_;
    float height_;
};

}  // namespace testing_nanovg
