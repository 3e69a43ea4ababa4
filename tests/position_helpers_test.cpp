#include "core/position_helpers.h"
#include "core/shape_limit_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

ShapeItem shapeAt(double x, double y, double size, bool hidden = false, bool locked = false)
{
    ShapeItem s;
    s.position = QPointF(x, y);
    s.size = size;
    s.isHidden = hidden;
    s.isLocked = locked;
    return s;
}

// The placement scan written out as plainly as possible: every spot, every
// marker. The fast version must agree with it everywhere.
QPointF plainScan(const std::vector<ShapeItem>& shapes, double height, double width, double s)
{
    const double w = std::fmax(width, 1.0);
    const double h = std::fmax(height, 1.0);
    const double step = std::fmax(s + 8.0, 10.0);
    for (long long j = 0; double(j) * step <= h - s; ++j) {
        const double y = double(j) * step;
        for (long long i = 0; double(i) * step <= w - s; ++i) {
            const double x = double(i) * step;
            bool collides = false;
            for (const ShapeItem& shape : shapes) {
                const double px = shape.position.x();
                const double py = shape.position.y();
                const double ps = shape.size;
                if (x + s > px - 4 && x < px + ps + 4 && y + s > py - 4 && y < py + ps + 4) {
                    collides = true;
                    break;
                }
            }
            if (!collides)
                return {x, y};
        }
    }
    return {0, 0};
}

// Adds `count` markers of `size` the way the shapes menu does.
std::vector<ShapeItem> fill(int count, double height, double width, double size)
{
    std::vector<ShapeItem> shapes;
    for (int i = 0; i < count; ++i) {
        const QPointF p = getNextNonOverlappingPosition(shapes, height, width, size);
        shapes.push_back(shapeAt(p.x(), p.y(), size));
    }
    return shapes;
}

} // namespace

TEST(MaxShapesForCanvas, OnePerWholeCellWithinOneAndTwoThousand)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double width, height;
        int expected;
    } cases[] = {
        {1920, 1080, 2000}, // 64 x 36 = 2304, capped
        {800, 600, 520},    // 26 x 20
        {100, 50, 3},       // 3 x 1
        {1000, 700, 759},   // 33 x 23
        {59.99, 30, 1},     {60, 30, 2},        {29.9, 1000, 33}, {0, 0, 1},          {-500, 300, 10},
        {nan, 90, 3},       {1e12, 1e12, 2000}, {inf, 30, 2000},  {1500, 1200, 2000}, // 50 x 40 = 2000 exactly
        {1499, 1200, 1960},                                                           // 49 x 40
    };
    for (const Case& c : cases)
        EXPECT_EQ(maxShapesForCanvas(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(NextNonOverlappingPosition, FillsRowsLeftToRightWithTheStepOfSizePlusEight)
{
    // 300 wide, size 60: spots x = 0, 68, 136, 204 (272 would stick out).
    const std::vector<ShapeItem> shapes = fill(6, 500, 300, 60);
    const std::vector<QPointF> expected = {{0, 0}, {68, 0}, {136, 0}, {204, 0}, {0, 68}, {68, 68}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shapes[i].position, expected[i]) << i;
    // Sizes below 2 still keep spots 10 apart.
    EXPECT_EQ(fill(2, 100, 100, 1)[1].position, QPointF(10, 0));
}

TEST(NextNonOverlappingPosition, MarginOfFourAroundMarkersTouchingAllowed)
{
    // A marker whose enlarged box ends exactly where the candidate begins (or
    // begins where it ends) leaves that candidate free.
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(64, 0, 10)}, 400, 400, 60), QPointF(0, 0));
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(0, 64, 10)}, 400, 400, 60), QPointF(0, 0));
    // One unit closer blocks (0, 0) and (68, 0), whose left edge is inside 63 + 10 + 4.
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(63, 0, 10)}, 400, 400, 60), QPointF(136, 0));
    // Left of the candidate: x < px + ps + 4 must hold to collide.
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(-14, 0, 10)}, 400, 400, 60), QPointF(0, 0));
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(-13.5, 0, 10)}, 400, 400, 60), QPointF(68, 0));
}

TEST(NextNonOverlappingPosition, HiddenAndLockedMarkersCount)
{
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(0, 0, 60, true)}, 400, 400, 60), QPointF(68, 0));
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(0, 0, 60, false, true)}, 400, 400, 60), QPointF(68, 0));
}

TEST(NextNonOverlappingPosition, FullOrTooSmallWindowGivesTheOrigin)
{
    // 200 x 130, size 60: spots x in {0, 68, 136}, y in {0, 68}; six markers fill it.
    std::vector<ShapeItem> shapes = fill(6, 130, 200, 60);
    EXPECT_EQ(shapes[5].position, QPointF(136, 68));
    EXPECT_EQ(getNextNonOverlappingPosition(shapes, 130, 200, 60), QPointF(0, 0));
    // One big marker covering everything.
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(-10, -10, 5000)}, 1080, 1920, 30), QPointF(0, 0));
    // The window smaller than the marker, or a marker size that is not a number.
    EXPECT_EQ(getNextNonOverlappingPosition({shapeAt(0, 0, 10)}, 50, 300, 60), QPointF(0, 0));
    EXPECT_EQ(getNextNonOverlappingPosition({}, 1000, 1000, std::numeric_limits<double>::quiet_NaN()),
              QPointF(0, 0));
}

TEST(NextNonOverlappingPosition, AgreesWithThePlainScanOnRandomScenes)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int scene = 0; scene < 400; ++scene) {
        const double width = 20 + unit(random) * 900;
        const double height = 20 + unit(random) * 600;
        // Mostly whole numbers (as the slider and the scan give), some fractions.
        auto pick = [&](double lo, double hi) {
            const double v = lo + unit(random) * (hi - lo);
            return unit(random) < 0.6 ? std::round(v) : v;
        };
        const double size = unit(random) < 0.1 ? pick(0, 3) : pick(5, 200);
        std::vector<ShapeItem> shapes;
        const int count = int(unit(random) * 120);
        const double step = std::fmax(size + 8, 10);
        // A coordinate on the lattice, or one whose enlarged box just touches a
        // lattice spot from either side, or anywhere.
        auto coordinate = [&](double extent, double markerSize) {
            const double spot = std::floor(unit(random) * 12) * step;
            switch (int(unit(random) * 4)) {
            case 0:
                return spot;
            case 1:
                return spot - markerSize - 4; // ends where the spot begins
            case 2:
                return spot + size + 4; // begins where a marker at the spot ends
            default:
                return pick(-100, extent + 50);
            }
        };
        for (int i = 0; i < count; ++i) {
            const double markerSize = pick(1, 120);
            shapes.push_back(
                shapeAt(coordinate(width, markerSize), coordinate(height, markerSize), markerSize, i % 7 == 0));
        }
        EXPECT_EQ(getNextNonOverlappingPosition(shapes, height, width, size),
                  plainScan(shapes, height, width, size))
            << "scene " << scene << ": " << width << " x " << height << ", size " << size << ", " << count
            << " markers";
    }
}

TEST(NextNonOverlappingPosition, TwoThousandMarkersOnAFullHdWindow)
{
    // 1920 x 1080 with size 30 has 50 x 28 = 1400 spots; after that every
    // marker goes to the origin.
    std::vector<ShapeItem> shapes = fill(1999, 1080, 1920, 30);
    EXPECT_EQ(shapes[49].position, QPointF(49 * 38, 0));
    EXPECT_EQ(shapes[50].position, QPointF(0, 38));
    EXPECT_EQ(shapes[1399].position, QPointF(49 * 38, 27 * 38));
    EXPECT_EQ(shapes[1400].position, QPointF(0, 0));
    EXPECT_EQ(getNextNonOverlappingPosition(shapes, 1080, 1920, 30), plainScan(shapes, 1080, 1920, 30));
    // Freeing one spot in the middle makes it the answer.
    shapes.erase(shapes.begin() + 777);
    EXPECT_EQ(getNextNonOverlappingPosition(shapes, 1080, 1920, 30), QPointF((777 % 50) * 38, (777 / 50) * 38));
}

TEST(DuplicateAdjacentPosition, TriesTheSixNeighboursInOrder)
{
    const ShapeItem source = shapeAt(100, 100, 50);
    struct Case {
        const char* what;
        std::vector<ShapeItem> others;
        QPointF expected;
    } cases[] = {
        {"right free", {}, {158, 100}},
        {"right taken", {shapeAt(158, 100, 50)}, {42, 100}},
        {"right and left taken", {shapeAt(158, 100, 50), shapeAt(42, 100, 50)}, {100, 158}},
        {"only below-left free",
         {shapeAt(158, 100, 50), shapeAt(42, 100, 50), shapeAt(100, 158, 50), shapeAt(100, 42, 50),
          shapeAt(158, 158, 50)},
         {42, 158}},
        // Both boxes grow by 4: a gap of 8 is touching and allowed, less is not.
        {"neighbour 8 away from the right spot", {shapeAt(216, 100, 10)}, {158, 100}},
        {"neighbour 7.5 away from the right spot", {shapeAt(215.5, 100, 10)}, {42, 100}},
        {"hidden neighbour counts", {shapeAt(158, 100, 50, true)}, {42, 100}},
    };
    for (const Case& c : cases) {
        std::vector<ShapeItem> shapes = c.others;
        shapes.insert(shapes.begin(), source);
        EXPECT_EQ(getDuplicateAdjacentPosition(shapes, source, 1000, 1000), c.expected) << c.what;
    }
}

TEST(DuplicateAdjacentPosition, CandidatesAreClampedIntoTheWindow)
{
    // At the right edge the right spot clamps onto the source itself, so the left one wins.
    const ShapeItem atRight = shapeAt(350, 100, 50);
    EXPECT_EQ(getDuplicateAdjacentPosition({atRight}, atRight, 600, 400), QPointF(292, 100));
    // At the left edge with the right taken, left clamps onto the source; below is next.
    const ShapeItem atLeft = shapeAt(0, 100, 50);
    EXPECT_EQ(getDuplicateAdjacentPosition({atLeft, shapeAt(58, 100, 50)}, atLeft, 600, 400), QPointF(0, 158));
    // Near the bottom the "below" spot clamps back onto the source; "above" is next.
    const ShapeItem low = shapeAt(0, 520, 50);
    EXPECT_EQ(getDuplicateAdjacentPosition({low, shapeAt(58, 520, 50)}, low, 600, 400), QPointF(0, 462));
    // A window smaller than the marker clamps everything to 0.
    const ShapeItem big = shapeAt(0, 0, 500);
    EXPECT_EQ(getDuplicateAdjacentPosition({}, big, 300, 300), QPointF(0, 0));
}

TEST(DuplicateAdjacentPosition, FallsBackToTheScanWhenAllSixAreTaken)
{
    // A 160 x 160 window and a marker of 50 in its middle: every neighbour
    // clamps back onto the source, so the scan decides.
    const ShapeItem source = shapeAt(55, 55, 50);
    const std::vector<ShapeItem> shapes = {source, shapeAt(0, 0, 20)};
    EXPECT_EQ(getDuplicateAdjacentPosition(shapes, source, 160, 160), plainScan(shapes, 160, 160, 50));
    EXPECT_EQ(getDuplicateAdjacentPosition(shapes, source, 160, 160), QPointF(58, 0));
}
