// Continuous rolls: the length a design keeps in its own record, and the labels that fit their
// content measured page by page.

#include "DesignBytes.h"
#include "SheetFixtures.h"

#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "document/RollLength.h"
#include "output/RollPages.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace quillmark::testing {
namespace {

using document::RollLength;
namespace dt = settings::designType;
namespace un = settings::units;

// A label of a 62 mm roll, 100 mm long: one card the size of the page.
void buildRoll(itemList_t& design)
{
    buildValueDesign(design, dt::kLabels, un::kMillimeters,
                     {u"62", u"100", u"62", u"100", u"0", u"0", u"0", u"0", u"1", u"1", u"0", u"0"});
}

double mmOfPixels(int pixels) { return pixels / 96.0 * 25.4; }

} // namespace

TEST(RollLength, OnlyARollHasTheRecordAndItSurvivesFilesAndTheDump)
{
    itemList_t design;
    buildRoll(design);
    const QByteArray before = writeToBytes(design);
    EXPECT_FALSE(document::designRollLength(design));

    const RollLength fit{true, 20, 300};
    ASSERT_TRUE(document::setDesignRollLength(design, fit));
    const QByteArray with = writeToBytes(design);
    ASSERT_EQ(with.size(), before.size() + qsizetype(document::kBlockSize));
    EXPECT_TRUE(with.startsWith(before));
    std::int32_t payloadSize = -1;
    std::memcpy(&payloadSize, with.constData() + with.size() - qsizetype(document::kBlockSize) + 112, 4);
    EXPECT_EQ(payloadSize, 0) << "a reader that does not know the kind must find no payload to skip";

    QByteArray bytes = with;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    itemList_t read;
    document::ReadOptions options;
    options.metrics = kScreen96;
    ASSERT_TRUE(document::readDesign(buffer, read, options).ok());
    EXPECT_EQ(document::designRollLength(read), fit);
    EXPECT_EQ(document::rollLengthBeside(*read.header()), fit);
    itemList_t built;
    ASSERT_EQ(document::buildDesign(document::dumpDesign(read), built), std::nullopt);
    EXPECT_EQ(document::designRollLength(built), fit);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const RollLength& refused : {RollLength{true, 0, 10}, RollLength{true, 30, 20}, RollLength{true, 10, 2001},
                                      RollLength{true, nan, 10}, RollLength{true, 10, nan}}) {
        EXPECT_FALSE(document::setDesignRollLength(design, refused)) << refused.minMm << " " << refused.maxMm;
        EXPECT_EQ(document::designRollLength(design), fit);
    }
    // A damaged record (its least length above its most) is kept but not used.
    itemRec_t* record = nullptr;
    for (itemRec_t& r : design)
        if (r.item.kind == document::kind::kRollLength)
            record = &r;
    ASSERT_NE(record, nullptr);
    record->roll.minLengthUm = 400000;
    EXPECT_FALSE(document::designRollLength(design));
    EXPECT_EQ(writeToBytes(design).size(), with.size());

    document::removeDesignRollLength(design);
    EXPECT_EQ(writeToBytes(design), before) << "a design without the record is written as before";
}

// The label's length is the ink's bottom plus the space above its top, between the roll's least
// and most, and never past the design's own length; a typed length is no fit.
TEST(RollLength, ALabelThatFitsItsContentIsAsLongAsTheContent)
{
    const struct {
        const char* what;
        int top, bottom;                // a box from row top through row bottom, in canvas pixels at 96 dpi; bottom < 0: none
        RollLength roll;
        double expectedMm;
    } cases[] = {
        {"three lines' worth", 19, 132, {true, 10, 100}, mmOfPixels(133 + 19)},
        {"six lines' worth", 19, 245, {true, 10, 100}, mmOfPixels(246 + 19)},
        {"short content takes the least", 4, 20, {true, 25, 100}, 25},
        {"long content stops at the most", 19, 245, {true, 10, 40}, 40},
        {"nothing on it takes the least", 0, -1, {true, 15, 100}, 15},
        {"no further than the design's own length", 300, 370, {true, 10, 500}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildRoll(design);
        if (c.bottom >= 0)
            addBox(design, 19, c.top, 200, c.bottom, 1, 0);
        ASSERT_TRUE(document::setDesignRollLength(design, c.roll));
        std::unique_ptr<output::RollFit> fit = output::RollFit::forDesign(design, nullptr, kScreen96);
        ASSERT_NE(fit, nullptr);
        // Measured at 100 dpi: a quarter of a millimetre either way.
        EXPECT_NEAR(fit->lengthMm(), c.expectedMm, 0.3);
        const QSizeF page = fit->page(fit->lengthMm()).fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(page.width(), 62, 0.01);
        EXPECT_NEAR(page.height(), fit->lengthMm(), 0.01);
    }

    itemList_t typed;
    buildRoll(typed);
    ASSERT_TRUE(document::setDesignRollLength(typed, RollLength{false, 10, 100}));
    EXPECT_EQ(output::RollFit::forDesign(typed, nullptr, kScreen96), nullptr) << "a typed length is the page's";
}

} // namespace quillmark::testing
