#include "core/position_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

using Index = long long;

// Lattice indices stay below this, so index arithmetic cannot overflow even
// for absurd window sizes.
constexpr double kMaxLatticeCount = 1e15;

// The lattice coordinate of index `i`. Every test below goes through this one
// expression, so the scan's spots are exactly the ones a plain loop would try.
double at(Index i, double step)
{
    return double(i) * step;
}

// How many spots 0, step, 2 step, ... are <= `limit` (0 when limit < 0).
Index latticeCount(double limit, double step)
{
    if (!(limit >= 0.0))
        return 0;
    const double guess = std::floor(limit / step);
    if (guess >= kMaxLatticeCount)
        return Index(kMaxLatticeCount);
    Index last = Index(guess);
    // Division and multiplication round differently; settle on the exact test.
    while (last > 0 && at(last, step) > limit)
        --last;
    while (last + 1 < Index(kMaxLatticeCount) && at(last + 1, step) <= limit)
        ++last;
    return last + 1;
}

// The first index in [0, count) where `holds` is true, or `count`; `holds`
// must be false up to some index and true from there on.
template <typename Pred> Index firstWhere(Index count, Pred holds)
{
    Index lo = 0;
    Index hi = count;
    while (lo < hi) {
        const Index mid = lo + (hi - lo) / 2;
        if (holds(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The spots [first, end) along one axis where a new marker of side `s` at
// coordinate v meets a marker spanning [p, p + ps]:
// v + s > p - margin and v < p + ps + margin.
struct Span {
    Index first = 0;
    Index end = 0;
    bool empty() const { return first >= end; }
};

Span blockedSpots(double p, double ps, double s, double step, Index count)
{
    // Both tests are monotone in v: the first turns true once, the second
    // turns false once; the blocked spots lie between.
    const Index first = firstWhere(count, [&](Index i) { return at(i, step) + s > p - kPlacementMargin; });
    const Index end = firstWhere(count, [&](Index i) { return !(at(i, step) < p + ps + kPlacementMargin); });
    return {first, end};
}

// The lattice spots that one marker rules out: a rectangle of rows and columns.
struct Block {
    Span rows;
    Span columns;
};

bool collidesEnlarged(double cx, double cy, double s, const ShapeItem& shape)
{
    const double px = shape.position.x();
    const double py = shape.position.y();
    const double ps = shape.size;
    const double m = kPlacementMargin;
    return cx + s + m > px - m && cx - m < px + ps + m && cy + s + m > py - m && cy - m < py + ps + m;
}

} // namespace

QPointF getNextNonOverlappingPosition(const std::vector<ShapeItem>& shapes, double height, double width,
                                      double size)
{
    const double w = std::fmax(width, 1.0);
    const double h = std::fmax(height, 1.0);
    const double s = size;
    if (std::isnan(s))
        return {0.0, 0.0};
    const double step = std::fmax(s + kDuplicateSpacing, kMinPlacementStep);
    const Index columns = latticeCount(w - s, step);
    const Index rows = latticeCount(h - s, step);
    if (columns == 0 || rows == 0)
        return {0.0, 0.0};

    // Each marker rules out a rectangle of lattice spots. Sweep the rows in
    // scan order, keeping the rectangles that reach the current row; the first
    // column no rectangle covers is the answer for that row.
    std::vector<Block> blocks;
    blocks.reserve(shapes.size());
    for (const ShapeItem& shape : shapes) {
        const Span r = blockedSpots(shape.position.y(), shape.size, s, step, rows);
        if (r.empty())
            continue;
        const Span c = blockedSpots(shape.position.x(), shape.size, s, step, columns);
        if (c.empty())
            continue;
        blocks.push_back({r, c});
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const Block& a, const Block& b) { return a.rows.first < b.rows.first; });

    // Active rectangles: their row end and their column span.
    struct Active {
        Index rowEnd;
        Span columns;
    };
    std::vector<Active> reaching;
    size_t next = 0;
    for (Index row = 0; row < rows; ++row) {
        std::erase_if(reaching, [row](const Active& a) { return a.rowEnd <= row; });
        while (next < blocks.size() && blocks[next].rows.first <= row) {
            if (blocks[next].rows.end > row)
                reaching.push_back({blocks[next].rows.end, blocks[next].columns});
            ++next;
        }
        std::sort(reaching.begin(), reaching.end(),
                  [](const Active& a, const Active& b) { return a.columns.first < b.columns.first; });
        Index free = 0;
        for (const Active& a : reaching) {
            if (a.columns.first > free)
                break;
            free = std::max(free, a.columns.end);
        }
        if (free < columns)
            return {at(free, step), at(row, step)};
        // The rows up to the next start or end of a rectangle look the same.
        Index nextChange = next < blocks.size() ? blocks[next].rows.first : rows;
        for (const Active& a : reaching)
            nextChange = std::min(nextChange, a.rowEnd);
        row = nextChange - 1;
    }
    return {0.0, 0.0};
}

QPointF getDuplicateAdjacentPosition(const std::vector<ShapeItem>& shapes, const ShapeItem& source, double height,
                                     double width)
{
    const double x = source.position.x();
    const double y = source.position.y();
    const double s = source.size;
    const double d = s + kDuplicateSpacing;
    const QPointF candidates[] = {{x + d, y}, {x - d, y}, {x, y + d}, {x, y - d}, {x + d, y + d}, {x - d, y + d}};
    const double maxX = std::fmax(0.0, width - s);
    const double maxY = std::fmax(0.0, height - s);
    for (const QPointF& candidate : candidates) {
        const double cx = std::fmin(std::fmax(candidate.x(), 0.0), maxX);
        const double cy = std::fmin(std::fmax(candidate.y(), 0.0), maxY);
        const bool taken = std::any_of(shapes.begin(), shapes.end(),
                                       [&](const ShapeItem& shape) { return collidesEnlarged(cx, cy, s, shape); });
        if (!taken)
            return {cx, cy};
    }
    return getNextNonOverlappingPosition(shapes, height, width, s);
}
