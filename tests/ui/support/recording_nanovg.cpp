// The recording NanoVG backend: render callbacks that copy what NanoVG hands them.
#include "recording_nanovg.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace testing_nanovg {

namespace {

// Stands in for a GPU backend by storing what NanoVG asks it to render. The constructor installs
// the functions below as NanoVG's callbacks with the recorder as user pointer, and each one that
// needs the recorder casts that pointer back. Fills, strokes and triangles are appended to `calls`
// in drawing order, while textures go into `textures`, where an id is the index plus one. The
// methods of `Call` then work out bounds, centre lines and radii from the stored vertices. A frame
// is open from construction to destruction, so drawing needs no begin call.
RecordingNanoVG* self(void* user)
{
    return static_cast<RecordingNanoVG*>(user);
}

// Copies the positions and drops the texture coordinates. The copy is needed because NanoVG reuses
// its vertex buffer for the next path. A negative count gives an empty list.
std::vector<Point> copyVertices(const NVGvertex* v, int n)
{
    std::vector<Point> out;
    out.reserve(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i)
        out.push_back(Point {v[i].x, v[i].y});
    return out;
}

int renderCreate(void*, void*)
{
    // Zero would mean failure and make nvgCreateInternal give up.
    return 1;
}

int renderCreateTexture(void* user, int type, int w, int h, int flags, const unsigned char* data)
{
    RecordingNanoVG* r = self(user);
    Texture t;
    // Ids start at 1 because NanoVG takes 0 as a failed creation.
    t.id = int(r->textures.size()) + 1;
    t.type = type;
    t.width = w;
    t.height = h;
    t.flags = flags;
    const size_t bytes = size_t(w) * size_t(h) * (type == NVG_TEXTURE_RGBA ? 4 : 1);
    // NanoVG creates its font atlas without data, so the pixels start at zero and glyphs arrive
    // through updates.
    if (data != nullptr)
        t.data.assign(data, data + bytes);
    else
        t.data.assign(bytes, 0);
    r->textures.push_back(std::move(t));
    return r->textures.back().id;
}

int renderDeleteTexture(void* user, int image)
{
    Texture* t = self(user)->mutableTexture(image);
    if (t == nullptr || t->deleted)
        return 0;
    // The entry stays in the vector: erasing it would shift the later ones and break the link
    // between id and index.
    t->deleted = true;
    return 1;
}

int renderUpdateTexture(void* user, int image, int x, int y, int w, int h, const unsigned char* data)
{
    Texture* t = self(user)->mutableTexture(image);
    if (t == nullptr)
        return 0;
    // The same offset serves source and target. In an alpha texture 512 wide, a region at x 4, y 2
    // starts at byte 2 * 512 + 4 = 1028 in both.
    const int bpp = t->type == NVG_TEXTURE_RGBA ? 4 : 1;
    // NanoVG hands the whole image's data with the rows of the region to update.
    for (int row = y; row < y + h; ++row)
        std::memcpy(&t->data[(size_t(row) * t->width + x) * bpp], data + (size_t(row) * t->width + x) * bpp,
                    size_t(w) * bpp);
    return 1;
}

int renderGetTextureSize(void* user, int image, int* w, int* h)
{
    const Texture* t = self(user)->texture(image);
    if (t == nullptr)
        return 0;
    *w = t->width;
    *h = t->height;
    return 1;
}

void renderViewport(void*, float, float, float)
{
}
void renderCancel(void*)
{
}
void renderFlush(void*)
{
}

void renderFill(void* user, NVGpaint* paint, NVGcompositeOperationState, NVGscissor* scissor, float, const float*,
                const NVGpath* paths, int npaths)
{
    Call c;
    c.kind = Call::Kind::fill;
    c.paint = *paint;
    c.scissor = *scissor;
    for (int i = 0; i < npaths; ++i)
        c.paths.push_back(copyVertices(paths[i].fill, paths[i].nfill));
    self(user)->calls.push_back(std::move(c));
}

void renderStroke(void* user, NVGpaint* paint, NVGcompositeOperationState, NVGscissor* scissor, float,
                  float strokeWidth, const NVGpath* paths, int npaths)
{
    Call c;
    c.kind = Call::Kind::stroke;
    c.paint = *paint;
    c.scissor = *scissor;
    c.strokeWidth = strokeWidth;
    for (int i = 0; i < npaths; ++i)
        c.paths.push_back(copyVertices(paths[i].stroke, paths[i].nstroke));
    self(user)->calls.push_back(std::move(c));
}

void renderTriangles(void* user, NVGpaint* paint, NVGcompositeOperationState, NVGscissor* scissor,
                     const NVGvertex* verts, int nverts, float)
{
    Call c;
    c.kind = Call::Kind::triangles;
    c.paint = *paint;
    c.scissor = *scissor;
    c.paths.push_back(copyVertices(verts, nverts));
    self(user)->calls.push_back(std::move(c));
}

void renderDelete(void*)
{
}

}  // namespace

Bounds Call::bounds() const
{
    // Starts inside out so that the first point sets all four sides. Without points it stays so,
    // and width() is minus infinity.
    Bounds b {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& path : paths)
        for (const Point& p : path) {
            b.minX = std::fmin(b.minX, p.x);
            b.minY = std::fmin(b.minY, p.y);
            b.maxX = std::fmax(b.maxX, p.x);
            b.maxY = std::fmax(b.maxY, p.y);
        }
    return b;
}

std::vector<Point> Call::centerLine() const
{
    std::vector<Point> line;
    // Vertices 0 and 1 make the first midpoint, 2 and 3 the next; an odd last vertex is ignored.
    // The midpoints of several paths run on in one list.
    for (const auto& path : paths)
        for (size_t i = 0; i + 1 < path.size(); i += 2) {
            const Point m {(path[i].x + path[i + 1].x) * 0.5f, (path[i].y + path[i + 1].y) * 0.5f};
            // Without antialiasing a butt cap emits the same pair twice. Only the previous point
            // is compared, so a line that returns to its start keeps that end point.
            if (line.empty() || std::fabs(line.back().x - m.x) > 1e-4f || std::fabs(line.back().y - m.y) > 1e-4f)
                line.push_back(m);
        }
    return line;
}

Point Call::centroid() const
{
    double sx = 0.0, sy = 0.0;
    size_t n = 0;
    for (const auto& path : paths)
        for (const Point& p : path) {
            sx += p.x;
            sy += p.y;
            ++n;
        }
    // Each vertex weighs the same, so this is a circle's centre only if its points are evenly
    // spread. No vertices give (0, 0) instead of a division by zero.
    return n == 0 ? Point {} : Point {float(sx / n), float(sy / n)};
}

float Call::meanRadius() const
{
    const Point c = centroid();
    double sum = 0.0;
    size_t n = 0;
    for (const auto& path : paths)
        for (const Point& p : path) {
            sum += std::hypot(p.x - c.x, p.y - c.y);
            ++n;
        }
    return n == 0 ? 0.0f : float(sum / n);
}

bool Call::scissorRect(float out[4]) const
{
    // NanoVG marks a missing scissor with negative extents; a zero extent is still a scissor.
    if (scissor.extent[0] < 0.0f)
        return false;
    // The transform's last two values are the centre and the extents are half sizes: centre (25,
    // 40) with extents (15, 20) gives 10, 20, 30, 40. Scale and rotation are not read.
    out[0] = scissor.xform[4] - scissor.extent[0];
    out[1] = scissor.xform[5] - scissor.extent[1];
    out[2] = scissor.extent[0] * 2.0f;
    out[3] = scissor.extent[1] * 2.0f;
    return true;
}

RecordingNanoVG::RecordingNanoVG(float width, float height) : width_(width), height_(height)
{
    NVGparams params {};
    // NanoVG keeps this address, so the recorder must not move; its copy operations are deleted.
    params.userPtr = this;
    params.edgeAntiAlias = 0;  // exact geometry: fills are their points, strokes their strips
    params.renderCreate = renderCreate;
    params.renderCreateTexture = renderCreateTexture;
    params.renderDeleteTexture = renderDeleteTexture;
    params.renderUpdateTexture = renderUpdateTexture;
    params.renderGetTextureSize = renderGetTextureSize;
    params.renderViewport = renderViewport;
    params.renderCancel = renderCancel;
    params.renderFlush = renderFlush;
    params.renderFill = renderFill;
    params.renderStroke = renderStroke;
    params.renderTriangles = renderTriangles;
    params.renderDelete = renderDelete;
    // NanoVG copies the parameters, so the local struct may go. It also creates its font atlas
    // here, so `textures` already has an entry before a test loads an image.
    context_ = nvgCreateInternal(&params, nullptr);
    if (context_ == nullptr)
        throw std::runtime_error("nvgCreateInternal failed");
    nvgBeginFrame(context_, width_, height_, 1.0f);
}

RecordingNanoVG::~RecordingNanoVG()
{
    nvgEndFrame(context_);
    // Deleting the context calls renderDeleteTexture for the font atlas, which still needs
    // `textures`; members are destroyed only after this body.
    nvgDeleteInternal(context_);
}

void RecordingNanoVG::nextFrame()
{
    nvgEndFrame(context_);
    nvgBeginFrame(context_, width_, height_, 1.0f);
}

const Texture* RecordingNanoVG::texture(int id) const
{
    // Deleted textures are still found, so their flag can be read. The pointer lasts only until
    // the next texture is created, since the vector may then move.
    return id >= 1 && size_t(id) <= textures.size() ? &textures[size_t(id) - 1] : nullptr;
}

Texture* RecordingNanoVG::mutableTexture(int id)
{
    return id >= 1 && size_t(id) <= textures.size() ? &textures[size_t(id) - 1] : nullptr;
}

int RecordingNanoVG::liveImageCount() const
{
    int n = 0;
    // The alpha check leaves out the font atlas, so only images are counted.
    for (const Texture& t : textures)
        n += t.type == NVG_TEXTURE_RGBA && !t.deleted;
    return n;
}

}  // namespace testing_nanovg
