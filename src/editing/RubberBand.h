#pragma once

#include "render/PaintPipeline.h"

#include <QImage>
#include <QPoint>
#include <QRect>

namespace quillmark::editing {

// The rubber band of an area selection: a red dotted rectangle with yellow between the dots,
// drawn over the canvas and taken away by copying back the pixels it covered.
class RubberBand
{
public:
    // Takes the previous band away, then saves under the new one (image pixels, corners in any
    // order) and draws it.
    void show(QImage& canvas, QPoint cornerA, QPoint cornerB);
    void hide(QImage& canvas);
    bool shown() const { return m_saved.valid; }
    // Shows the band between the corners it was last shown with.
    void showAgain(QImage& canvas) { show(canvas, m_cornerA, m_cornerB); }
    // The rectangle kept: the band's, widened by 1 on every side, at most 1600 on each axis.
    const render::SaveUnderPatch& saved() const { return m_saved; }

    // `band` from one corner to the other, both included.
    static QRect savedArea(QRect band);

private:
    render::SaveUnderPatch m_saved;
    QPoint m_cornerA, m_cornerB;
};

} // namespace quillmark::editing
