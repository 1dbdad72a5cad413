// What a card's bleed shows: backgrounds and clips drawn to the edge carried on into the bleed,
// what lies inside unchanged, nothing of what lies wholly outside the card.
#include "RenderFixtures.h"

#include "output/Bleed.h"

#include <gtest/gtest.h>

#include <map>

using namespace quillmark;
using quillmark::testing::addBox;
using quillmark::testing::addShape;

namespace {

namespace kind = document::kind;

struct Box
{
    std::int32_t minX, minY, maxX, maxY;
    friend bool operator==(const Box&, const Box&) = default;
};

std::map<std::int32_t, Box> boxesByStack(const document::itemList_t& design)
{
    std::map<std::int32_t, Box> boxes;
    for (const document::itemRec_t& r : design)
        if (r.isClass0() && r.isLive())
            boxes[r.item.stackOrder] = {r.item.minX, r.item.minY, r.item.maxX, r.item.maxY};
    return boxes;
}

} // namespace

TEST(Bleed, ItemsReachingTheEdgeGoOnIntoTheBleedAndNothingElseChanges)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design, 400, 300);
    // A card of 336.4 x 192 canvas units, a bleed of 11.3 (3 mm).
    const QRectF card(0, 0, 336.4, 192);
    const QSizeF bleed(11.3, 11.3);
    addBox(design, 0, 0, 336, 192, 1, 0x00FF00);                       // the background, to every edge
    addBox(design, 20, 20, 50, 50, 2, 0xFF0000);                        // inside: the card's alone
    addBox(design, 360, 10, 380, 30, 3, 0xFF0000);                      // outside: nobody's
    addBox(design, 100, -1, 150, 40, 4, 0x0000FF);                      // over the top edge only
    addShape(design, kind::kRectangle, {{330, 90}, {345, 100}, {335, 115}, {320, 105}}, 5);   // turned, across
    quillmark::testing::addLine(design, -20, 50, 30, 60, 6);            // a line across the left edge
    document::itemRec_t* clip = quillmark::testing::addClip(design, QRect(300, 10, 36, 50), QRect(10, 0, 36, 50), 7);
    clip->item.pictureWidth = 60;                                       // 14 pixels of picture to the right
    clip->item.pictureHeight = 50;
    clip->setStackOrder(7);

    const std::map<std::int32_t, Box> before = boxesByStack(design);
    const std::map<std::int32_t, Box> after = boxesByStack(output::bleedDesign(design, card, bleed));
    EXPECT_EQ(after.at(2), before.at(2)) << "what ends inside is unchanged";
    EXPECT_EQ(after.count(3), 0u) << "what lies outside is left out";
    ASSERT_EQ(after.count(1), 1u);
    // Past the bleed's edge on every side, so that the clip at the bleed's edge decides.
    EXPECT_EQ(after.at(1), (Box{-13, -13, 349, 205}));
    EXPECT_EQ(after.at(4), (Box{100, -13, 150, 40}));
    EXPECT_EQ(after.at(5), before.at(5));
    EXPECT_EQ(after.at(6), before.at(6));
    // The clip grows to the right by what the bleed asks, its source by as much of the picture.
    EXPECT_EQ(after.at(7).maxX, 349);
    EXPECT_EQ(after.at(7).minX, 300);
    for (const document::itemRec_t& r : output::bleedDesign(design, card, bleed))
        if (r.isClass0() && r.item.kind == kind::kPictureClip) {
            EXPECT_EQ(r.item.srcRight, 10 + 36 + 13);
            EXPECT_EQ(r.item.srcLeft, 10);
        }

    // A picture that ends at the clip's edge gives the bleed nothing more of it.
    clip->item.pictureWidth = 46;
    const std::map<std::int32_t, Box> short_ = boxesByStack(output::bleedDesign(design, card, bleed));
    EXPECT_EQ(short_.at(7), before.at(7));
}
