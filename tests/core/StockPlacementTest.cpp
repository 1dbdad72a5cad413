// Where the labels of every sheet of the installed label-template database land when a design
// made for it is printed: against the numbers of the template file itself (each grid's origin,
// step and count, in the file's units), read without the catalogue. A label program is judged
// by this first: the print must land on the pre-cut stock.
#include "document/NewDesign.h"
#include "output/Export.h"
#include "output/PageSetup.h"
#include "output/SheetLayout.h"
#include "output/VectorPdf.h"
#include "settings/Codes.h"
#include "stock/StockCatalog.h"
#include "stock/StockPageSetup.h"

#include "SheetFixtures.h"
#include "TemplateFiles.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

using namespace quillmark;
using namespace quillmark::testing;

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kToleranceMm = 0.1;

// Records where every shape filled in one colour lands, in device pixels of a page of `dpi`:
// the coordinates a vector writer is given, read without a PDF reader.
class ShapeRecorder : public QPaintDevice
{
public:
    ShapeRecorder(QSize size, int dpi, QColor color) : m_size(size), m_dpi(dpi), m_engine(color) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }
    // The bounding rectangles of the shapes, in the order they were drawn.
    const std::vector<QRectF>& shapes() const { return m_engine.shapes; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return int(m_size.width() * kMmPerInch / m_dpi);
        case PdmHeightMM: return int(m_size.height() * kMmPerInch / m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(QColor color) : QPaintEngine(QPaintEngine::AllFeatures), m_color(color) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
            if (state.state() & DirtyBrush)
                m_brush = state.brush();
        }
        void drawPath(const QPainterPath& path) override { record(path.boundingRect()); }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
        {
            QPolygonF polygon;
            for (int i = 0; i < count; ++i)
                polygon << points[i];
            record(polygon.boundingRect());
        }
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                record(rects[i]);
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

        std::vector<QRectF> shapes;

    private:
        void record(const QRectF& r)
        {
            if (m_brush.style() != Qt::NoBrush && m_brush.color() == m_color)
                shapes.push_back(m_transform.mapRect(r));
        }
        QColor m_color;
        QTransform m_transform;
        QBrush m_brush;
    };

    QSize m_size;
    int m_dpi;
    mutable Engine m_engine;
};

// How far each sheet's labels land from where its file puts them, at worst.
struct Worst
{
    double offMm = 0;
    QString sheet;
    QString where;
    int sheetsBeyond[3] = {0, 0, 0};            // a tenth, a quarter, a whole millimetre

    void add(double offMm, const QString& name, const QString& label)
    {
        const double limits[3] = {0.1, 0.25, 1.0};
        for (int i = 0; i < 3; ++i)
            sheetsBeyond[i] += offMm > limits[i];
        if (offMm > this->offMm) {
            this->offMm = offMm;
            sheet = name;
            where = label;
        }
    }
};

} // namespace

// Every label of every grid of every sheet, in a design made for the sheet in millimetres and in
// inches: the sheet picture at 300 and 600 dpi and the vector PDF's page put it within a tenth of
// a millimetre of the corner its file gives. A sheet that printed its rows a rounded pixel step
// apart was off by a millimetre and more at the last row.
TEST(StockPlacement, EveryLabelOfEveryCatalogueSheetLandsWithinATenthOfAMillimetre)
{
    SKIP_WITHOUT_DATABASE();
    stock::CatalogSources sources;
    sources.systemFolders << kTemplateDatabase;
    stock::StockCatalog catalog(sources);
    ASSERT_GT(catalog.templates().size(), 100u);

    const QColor red(255, 0, 0);
    Worst worst[3];                                     // 300 dpi, 600 dpi, the vector PDF
    const char* devices[3] = {"the sheet picture at 300 dpi", "the sheet picture at 600 dpi", "the vector PDF"};
    int sheets = 0;
    for (const stock::StockTemplate& t : catalog.templates()) {
        const QString name = t.brand + u' ' + t.part;
        SCOPED_TRACE(name.toStdString());
        const std::optional<RawSheet> raw = rawSheet(t.brand, t.part);
        ASSERT_TRUE(raw);
        // Every label's corner as the file gives it, grid after grid, row by row.
        struct Label
        {
            QPointF mm;
            QString where;
        };
        std::vector<Label> labels;
        for (std::size_t g = 0; g < raw->layouts.size(); ++g) {
            const Attributes& l = raw->layouts[g];
            const int nx = l.value("nx").toInt(nullptr, 0), ny = l.value("ny").toInt(nullptr, 0);
            for (int row = 0; row < ny; ++row)
                for (int column = 0; column < nx; ++column)
                    labels.push_back({QPointF(mmOf(l.value("x0")) + column * mmOf(l.value("dx")),
                                              mmOf(l.value("y0")) + row * mmOf(l.value("dy"))),
                                      QStringLiteral("grid %1, row %2, column %3").arg(g + 1).arg(row + 1).arg(column + 1)});
        }
        ++sheets;

        double off[3] = {0, 0, 0};
        QString where[3];
        const auto note = [&](int device, const Label& label, QPointF placedMm) {
            const QPointF d = placedMm - label.mm;
            const double distance = std::hypot(d.x(), d.y());
            if (distance > off[device]) {
                off[device] = distance;
                where[device] = QStringLiteral("%1 (%2 instead of %3 mm)")
                                    .arg(label.where)
                                    .arg(QStringLiteral("%1, %2").arg(placedMm.x(), 0, 'f', 3).arg(placedMm.y(), 0, 'f', 3))
                                    .arg(QStringLiteral("%1, %2").arg(label.mm.x(), 0, 'f', 3).arg(label.mm.y(), 0, 'f', 3));
            }
        };
        for (const std::int32_t units : {settings::units::kMillimeters, settings::units::kInches}) {
            const stock::StockPageSetup sheet = stock::toPageSetup(t, units);
            // The page-setup window applies every sheet as the maker gives it.
            const auto offPaper = output::checkCardsOnPaper(sheet.setup, sheet.designType, sheet.record);
            EXPECT_FALSE(offPaper) << qPrintable(offPaper->message);
            document::itemList_t design;
            document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen96));
            ASSERT_TRUE(stock::applyStock(design, sheet, true, kSetupContext));
            // A small square at the label's corner: where the vector page draws it is where the
            // label lands.
            addBox(design, 0, 0, 3, 3, 1, 0x0000FF);
            const document::itemRec_t& header = *design.header();

            for (int device = 0; device < 2; ++device) {
                const double dpi = device == 0 ? 300 : 600;
                const output::SheetLayout l = output::layoutSheet(header, output::exportDevice(header, dpi, kScreen96), kScreen96);
                ASSERT_EQ(l.problem, QString());
                ASSERT_EQ(std::size_t(l.cardCount()), labels.size());
                const auto mm = [&](QPoint shift) {
                    return QPointF((l.originX + shift.x()) * kMmPerInch / dpi, (l.originY + shift.y()) * kMmPerInch / dpi);
                };
                std::size_t k = 0;
                for (std::int32_t row = 1; row <= l.cardsDown; ++row)
                    for (std::int32_t column = 1; column <= l.cardsAcross; ++column)
                        note(device, labels[k++], mm(l.cardShift(row, column)));
                for (const QPoint& shift : l.extraCards)
                    note(device, labels[k++], mm(shift));
            }

            // The vector PDF, as printing to a PDF file lays out its page.
            const std::optional<QPageLayout> page = output::paperPageLayout(header, kScreen96);
            ASSERT_TRUE(page);
            const int dpi = int(output::kDefaultPdfDpi);
            const output::SheetLayout l = output::layoutSheet(header, output::SheetDevice::page(*page, dpi), kScreen96);
            ASSERT_EQ(l.problem, QString());
            ShapeRecorder recorder(l.picture, dpi, red);
            {
                QPainter painter(&recorder);
                output::VectorPdf pdf(design, l, QString(), nullptr, output::kDefaultPdfPictureLimit, kScreen96);
                ASSERT_EQ(pdf.paint(painter), output::PaintOutcome::Done);
            }
            ASSERT_FALSE(recorder.shapes().empty());
            // The square's corner, wherever each card put it: the nearest one to each label.
            for (const Label& label : labels) {
                const QPointF expected = label.mm * dpi / kMmPerInch;
                if (expected.x() >= l.picture.width() || expected.y() >= l.picture.height())
                    continue;                           // off the page: a vector page has no place for it
                QPointF nearest = recorder.shapes().front().topLeft();
                for (const QRectF& shape : recorder.shapes())
                    if (QLineF(shape.topLeft(), expected).length() < QLineF(nearest, expected).length())
                        nearest = shape.topLeft();
                note(2, label, nearest * kMmPerInch / dpi);
            }
        }
        for (int device = 0; device < 3; ++device) {
            worst[device].add(off[device], name, where[device]);
            EXPECT_LE(off[device], kToleranceMm) << devices[device] << ": " << qPrintable(where[device]);
        }
    }
    for (int device = 0; device < 3; ++device)
        std::cout << devices[device] << ": " << sheets << " sheets, worst " << qPrintable(worst[device].sheet) << " by "
                  << worst[device].offMm << " mm at " << qPrintable(worst[device].where) << "; beyond 0.1 mm "
                  << worst[device].sheetsBeyond[0] << ", 0.25 mm " << worst[device].sheetsBeyond[1] << ", 1 mm "
                  << worst[device].sheetsBeyond[2] << " sheets\n";
}
