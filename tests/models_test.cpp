#include "models/shape_item.h"

#include <gtest/gtest.h>

TEST(ShapeItemJson, ReadsMinimalObject)
{
    const auto item = ShapeItem::fromJson(Json::parse(R"({"type":5,"x":0,"y":0,"size":60,"color":4278255360})"));
    EXPECT_EQ(item.type, ShapeType::filledCircle);
    EXPECT_EQ(item.color, 0xFF00FF00u);
}
