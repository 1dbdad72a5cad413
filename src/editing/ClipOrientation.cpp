#include "editing/ClipOrientation.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quillmark::editing {

namespace {

// A mirror, a flip or a quarter turn of a picture as a signed permutation on coordinates about
// its centre, x to the right and y down: x' = xx·x + xy·y, y' = yx·x + yy·y.
struct PictureMotion
{
    int xx = 1, xy = 0, yx = 0, yy = 1;

    PictureMotion then(const PictureMotion& next) const
    {
        return {next.xx * xx + next.xy * yx, next.xx * xy + next.xy * yy, next.yx * xx + next.yy * yx,
                next.yx * xy + next.yy * yy};
    }
    // Its inverse: every one of them is orthogonal.
    PictureMotion inverse() const { return {xx, yx, xy, yy}; }
    bool swapsSides() const { return xx == 0; }
    friend bool operator==(const PictureMotion&, const PictureMotion&) = default;
};

constexpr PictureMotion kCounterClockwise{0, 1, -1, 0};   // the right side goes up
constexpr PictureMotion kClockwise{0, -1, 1, 0};

int sign(std::int32_t v) { return v < 0 ? -1 : 1; }
bool quarterTurned(std::int32_t q) { return q == 90 || q == 270; }

PictureMotion motionOf(const ClipOrientation& o)
{
    const int a = sign(o.signA), b = sign(o.signB);
    if (o.quarterTurn == 180)
        return {-a, 0, 0, -b};
    const PictureMotion signs{a, 0, 0, b};
    if (!quarterTurned(o.quarterTurn))
        return signs;
    // A positive angle turns counter-clockwise on screen (render::clip::rotateInto).
    const int degrees = ((a * b * o.quarterTurn) % 360 + 360) % 360;
    return (degrees == 90 ? kCounterClockwise : kClockwise).then(signs);
}

PictureMotion motionOf(SelectionTransform t)
{
    switch (t) {
    case SelectionTransform::Mirror: return {-1, 0, 0, 1};
    case SelectionTransform::Flip: return {1, 0, 0, -1};
    case SelectionTransform::TurnClockwise: return kClockwise;
    case SelectionTransform::TurnCounterClockwise: return kCounterClockwise;
    }
    return {};
}

// The part of the decoded picture an orientation turns: a quarter turn leaves out the last
// column and row of an odd side.
struct Frame
{
    std::int64_t width, height;
};

Frame turnedFrame(QSize picture, std::int32_t quarterTurn)
{
    Frame f{picture.width(), picture.height()};
    if (quarterTurned(quarterTurn)) {
        f.width -= f.width % 2;
        f.height -= f.height % 2;
    }
    return f;
}

Frame orientedFrame(const Frame& f, const PictureMotion& m)
{
    return m.swapsSides() ? Frame{f.height, f.width} : f;
}

std::int32_t clamped(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

ClipOrientation orientationAfter(const ClipOrientation& before, SelectionTransform transform)
{
    const PictureMotion wanted = motionOf(before).then(motionOf(transform));
    // The turn it has first, then the others of its family, then those of the other one.
    const std::array<std::int32_t, 5> turns = quarterTurned(before.quarterTurn)
        ? std::array<std::int32_t, 5>{before.quarterTurn, 90, 270, 0, 180}
        : std::array<std::int32_t, 5>{before.quarterTurn, 0, 180, 90, 270};
    for (const std::int32_t q : turns)
        for (const std::int32_t a : {1, -1})
            for (const std::int32_t b : {1, -1}) {
                const ClipOrientation o{a, b, q};
                if (motionOf(o) == wanted)
                    return o;
            }
    return before;   // unreachable: every signed permutation is some orientation
}

QPoint sourcePointAfter(QPoint point, const ClipOrientation& before, const ClipOrientation& after, QSize pictureSize)
{
    // In doubled coordinates the centres of even and odd sides are whole numbers.
    const PictureMotion from = motionOf(before), to = motionOf(after);
    const Frame f0 = turnedFrame(pictureSize, before.quarterTurn), s0 = orientedFrame(f0, from);
    const Frame f1 = turnedFrame(pictureSize, after.quarterTurn), s1 = orientedFrame(f1, to);
    const std::int64_t px = 2 * std::int64_t(point.x()) - s0.width, py = 2 * std::int64_t(point.y()) - s0.height;
    const PictureMotion back = from.inverse();
    // Where the point lies in the picture as decoded, doubled, then about the centre of the
    // part the new orientation turns.
    const std::int64_t dx = back.xx * px + back.xy * py + f0.width - f1.width;
    const std::int64_t dy = back.yx * px + back.yy * py + f0.height - f1.height;
    const std::int64_t x = to.xx * dx + to.xy * dy + s1.width;
    const std::int64_t y = to.yx * dx + to.yy * dy + s1.height;
    return {clamped(x / 2), clamped(y / 2)};
}

} // namespace quillmark::editing
