#pragma once

// A white canvas with everything an effect routine draws through, for the shadow and 3-D tests.

#include "render/CanvasView.h"
#include "render/FlatDrawing.h"
#include "render/PaintTarget.h"
#include "render/Raster.h"

#include "RenderFixtures.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace quillmark::testing {

class EffectCanvas
{
public:
    explicit EffectCanvas(const document::itemList_t& design, int width = 200, int height = 200, double zoom = 1.0,
                          std::uint8_t light = 0, bool output = false)
        : image(width, height, render::kCanvasFormat)
    {
        image.fill(Qt::white);
        m_painter = std::make_unique<QPainter>(&image);
        m_rasteriser = std::make_unique<render::PainterRasteriser>(*m_painter);
        const render::CanvasMapping mapping = output ? render::CanvasMapping::output(zoom, zoom, 0, 0)
                                                     : render::CanvasMapping::screen(zoom, 0, 0);
        target = std::make_unique<render::PaintTarget>(render::PaintTarget{
            image, *m_painter, *m_rasteriser,
            render::DrawContext{mapping, kScreen96, &design, QRect(0, 0, width, height)}, output, true, light});
    }

    QImage image;
    std::unique_ptr<render::PaintTarget> target;

    // Ends painting and gives the picture.
    const QImage& done()
    {
        m_painter->end();
        return image;
    }

private:
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<render::PainterRasteriser> m_rasteriser;
};

// Keeps a picture beside the build when the test that made it fails, so it can be looked at.
inline void keepOnFailure(const QImage& image, const QString& name)
{
    if (::testing::Test::HasFailure())
        image.save(name + QStringLiteral(".png"));
}

} // namespace quillmark::testing
