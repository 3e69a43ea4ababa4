/*
 * Checks edits to an ordered list of markers on two levels. The list functions take a vector and
 * an index and return an optional LayerEdit: empty when a move has nowhere to go or the index is
 * out of range, otherwise the new list and, for edits that move the selection, the index to
 * select. The overloads taking an EditingDocument are checked for what they add: undo steps, the
 * unsaved flag, the selection, and silence when an edit had no effect. Markers named A to D let a
 * whole order be compared as one string such as "CABD".
 */
#include "editor/editing_document.h"
#include "editor/layer_operations.h"
#include "support/document_setup.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

ShapeItem marker(const QString& name, QPointF position = {}, double size = 40, ShapeType type = ShapeType::square)
{
    ShapeItem s;
    s.type = type;
    s.position = position;
    s.size = size;
    s.color = 0xFFFFFFFFu;
    // Null and empty differ here: QString() leaves customName unset, while "" would be stored as a
    // name.
    if (!name.isNull())
        s.customName = name;
    return s;
}

// Four named markers A, B, C, D at distinct positions.
std::vector<ShapeItem> fourMarkers()
{
    return {marker("A", {0, 0}), marker("B", {100, 0}), marker("C", {200, 0}), marker("D", {300, 0})};
}

// Joins the stored names in list order, so one string comparison checks the whole order. An
// unnamed marker shows up as "?" instead of vanishing from the result.
QString names(const std::vector<ShapeItem>& shapes)
{
    QString out;
    for (const ShapeItem& s : shapes)
        out += s.customName.value_or(QStringLiteral("?"));
    return out;
}

} // namespace

// The label is the zero-based index plus one, a dash and the display name, so index 9 reads "10 -
// X". The name is trimmed first, and one that is unset, empty or only spaces gives way to the kind
// in capitals.
TEST(LayerNames, DisplayNameAndRowLabel)
{
    struct Case {
        std::optional<QString> name;
        ShapeType type;
        int index;
        QString label;
    } cases[] = {
        {std::nullopt, ShapeType::filledCircle, 2, "3 - FILLEDCIRCLE"},
        {std::nullopt, ShapeType::filledCircleCross, 0, "1 - FILLEDCIRCLECROSS"},
        {QString("   "), ShapeType::x, 9, "10 - X"},
        {QString(""), ShapeType::cross, 0, "1 - CROSS"},
        {QString("  Ponto superior  "), ShapeType::circle, 0, "1 - Ponto superior"},
    };
    for (const Case& c : cases) {
        ShapeItem s;
        s.type = c.type;
        s.customName = c.name;
        EXPECT_EQ(layers::rowLabel(c.index, s), c.label) << c.label.toStdString();
    }
}

// Unlike the row label, the copy's name is not trimmed: " Alvo " keeps its trailing space, which
// with the suffix's own space makes two. The suffix is added again on a name that already ends in
// it.
TEST(LayerNames, DuplicateNameKeepsTheStoredNameOrUsesTheKind)
{
    struct Case {
        std::optional<QString> name;
        ShapeType type;
        QString expected;
    } cases[] = {
        {std::nullopt, ShapeType::filledCircle, "FILLEDCIRCLE (CÓPIA)"},
        {QString("SQUARE (CÓPIA)"), ShapeType::square, "SQUARE (CÓPIA) (CÓPIA)"},
        {QString("   "), ShapeType::circle, "CIRCLE (CÓPIA)"},
        // A name with more than spaces is taken as stored, spaces included.
        {QString(" Alvo "), ShapeType::x, " Alvo  (CÓPIA)"},
    };
    for (const Case& c : cases) {
        ShapeItem s;
        s.type = c.type;
        s.customName = c.name;
        EXPECT_EQ(layers::duplicateName(s), c.expected);
    }
}

TEST(LayerOperations, MovesAndNoEffectCases)
{
    using Op = std::optional<layers::LayerEdit> (*)(const std::vector<ShapeItem>&, int);
    struct Case {
        const char* what;
        // The exact pointer type is what selects the list overload here, since the same names also
        // accept an EditingDocument.
        Op op;
        int index;
        std::optional<QString> order; // nothing: no effect
        // Where the marker acted on ends up: moving C from index 2 to the top expects 0, moving B
        // from index 1 to the bottom expects 3.
        std::optional<int> select;
    } cases[] = {
        {"top of third", layers::moveToTop, 2, "CABD", 0},
        {"top of last", layers::moveToTop, 3, "DABC", 0},
        {"top of first", layers::moveToTop, 0, std::nullopt, std::nullopt},
        {"bottom of second", layers::moveToBottom, 1, "ACDB", 3},
        {"bottom of first", layers::moveToBottom, 0, "BCDA", 3},
        {"bottom of last", layers::moveToBottom, 3, std::nullopt, std::nullopt},
        {"previous of third", layers::exchangeWithPrevious, 2, "ACBD", 1},
        {"previous of first", layers::exchangeWithPrevious, 0, std::nullopt, std::nullopt},
        {"next of second", layers::exchangeWithNext, 1, "ACBD", 2},
        {"next of last", layers::exchangeWithNext, 3, std::nullopt, std::nullopt},
        {"index past the end", layers::moveToTop, 4, std::nullopt, std::nullopt},
        {"negative index", layers::exchangeWithNext, -1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto edit = c.op(fourMarkers(), c.index);
        // Has to be fatal: the lines below dereference both optionals, which is valid once they
        // are known to be empty or filled together.
        ASSERT_EQ(edit.has_value(), c.order.has_value()) << c.what;
        if (!edit)
            continue;
        EXPECT_EQ(names(edit->shapes), *c.order) << c.what;
        EXPECT_EQ(edit->selectIndex, c.select) << c.what;
    }
    // Moves keep every marker's own position; only exchanges trade them.
    const auto top = layers::moveToTop(fourMarkers(), 2);
    // C started at (200, 0) and must still be there as the first item, although A used to hold
    // that slot at (0, 0).
    EXPECT_EQ(top->shapes[0].position, QPointF(200, 0));
}

// An exchange swaps two neighbours in the list and also swaps their positions, so each slot keeps
// its place on the canvas while the markers change slots. One marker is locked and the other
// hidden, which shows that neither flag blocks the exchange or gets carried over to the other
// marker.
TEST(LayerOperations, ExchangeTradesPositionsOnlyThenPlaces)
{
    ShapeItem small = marker("small", {0, 0}, 40, ShapeType::circle);
    small.color = 0xFFF44336u;
    small.isLocked = true;
    ShapeItem large = marker("large", {300, 200}, 100, ShapeType::cross);
    large.isHidden = true;
    const std::vector<ShapeItem> shapes{small, large};

    const auto down = layers::exchangeWithNext(shapes, 0);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->selectIndex, 1);
    const ShapeItem& movedSmall = down->shapes[1];
    const ShapeItem& movedLarge = down->shapes[0];
    EXPECT_EQ(movedSmall.position, QPointF(300, 200));
    EXPECT_EQ(movedLarge.position, QPointF(0, 0));
    // Everything but the position stays with its marker.
    ShapeItem expectSmall = small;
    expectSmall.position = {300, 200};
    ShapeItem expectLarge = large;
    expectLarge.position = {0, 0};
    // Comparing whole items, not just positions, also catches a size, colour, type or flag that
    // was traded by mistake.
    EXPECT_EQ(movedSmall, expectSmall);
    EXPECT_EQ(movedLarge, expectLarge);

    // Exchanging back is the same as exchanging the other one up.
    EXPECT_EQ(layers::exchangeWithPrevious(down->shapes, 1)->shapes, shapes);
}

// These edits leave selectIndex empty, which is how the document overloads know to keep the
// current selection. Renaming trims the text, and a text that is blank after trimming clears the
// name back to unset.
TEST(LayerOperations, TogglesAndRenameLeaveTheSelectionAlone)
{
    const auto hidden = layers::toggleHidden(fourMarkers(), 1);
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->shapes[1].isHidden);
    EXPECT_FALSE(hidden->selectIndex);
    EXPECT_FALSE(layers::toggleHidden(hidden->shapes, 1)->shapes[1].isHidden);

    const auto locked = layers::toggleLocked(fourMarkers(), 3);
    EXPECT_TRUE(locked->shapes[3].isLocked);
    EXPECT_FALSE(locked->shapes[3].isHidden);

    struct Case {
        QString text;
        std::optional<QString> stored;
    } renames[] = {
        {"  Canto  ", QString("Canto")}, {"   ", std::nullopt}, {"", std::nullopt}, {"B", QString("B")}};
    for (const Case& c : renames) {
        const auto edit = layers::rename(fourMarkers(), 1, c.text);
        // Index 1 is already called "B", so the last case stores an equal name and still returns
        // an edit. A move that changes nothing returns an empty optional instead.
        ASSERT_TRUE(edit) << "a rename with the same name is still an edit";
        EXPECT_EQ(edit->shapes[1].customName, c.stored);
        EXPECT_FALSE(edit->selectIndex);
    }
    // Four markers end at index 3, and an empty list has no valid index, not even 0.
    EXPECT_FALSE(layers::rename(fourMarkers(), 4, "x"));
    EXPECT_FALSE(layers::toggleLocked({}, 0));
}

// The copy keeps type, size and colour, but starts unlocked and visible so that it can be seen and
// moved at once. It goes to the end of the list, not next to the source, and becomes the
// selection.
TEST(LayerOperations, DuplicateAppendsAPlainCopyNextToTheSource)
{
    ShapeItem source = marker(QString(), {100, 100}, 50, ShapeType::filledCircle);
    source.color = 0xD9000000u;
    source.isLocked = true;
    source.isHidden = true;
    const QSizeF window(1000, 700);

    const auto edit = layers::duplicate({source}, 0, window);
    ASSERT_TRUE(edit);
    ASSERT_EQ(edit->shapes.size(), 2u);
    EXPECT_EQ(edit->shapes[0], source);
    const ShapeItem& copy = edit->shapes[1];
    // The source's left edge, its size and a gap of 8: 100 + 50 + 8 = 158, on the same height.
    EXPECT_EQ(copy.position, QPointF(158, 100));
    EXPECT_EQ(copy.type, ShapeType::filledCircle);
    EXPECT_EQ(copy.size, 50);
    EXPECT_EQ(copy.color, 0xD9000000u);
    EXPECT_EQ(copy.customName, QString("FILLEDCIRCLE (CÓPIA)"));
    EXPECT_FALSE(copy.isLocked);
    EXPECT_FALSE(copy.isHidden);
    EXPECT_EQ(edit->selectIndex, 1);

    // A hidden marker on the right still takes that place: the copy goes left.
    ShapeItem blocker = marker("blocker", {158, 100}, 50);
    blocker.isHidden = true;
    // The copy is index 2, after the blocker. Its left edge is 100 - 8 - 50 = 42, so it ends at 92
    // and keeps the same gap of 8 to the source.
    EXPECT_EQ(layers::duplicate({source, blocker}, 0, window)->shapes[2].position, QPointF(42, 100));
}

TEST(LayerOperationsOnDocument, OneUndoStepPerEditNoneForNoEffect)
{
    EditingDocument doc;
    testsupport::loadShapes(doc, fourMarkers());
    doc.select(3);
    // Attached after loading and selecting, so that it counts signals from the layer operations
    // alone.
    QSignalSpy changed(&doc, &EditingDocument::changed);

    // No effect: nothing recorded, flagged or announced.
    EXPECT_FALSE(layers::exchangeWithNext(doc, 3));
    EXPECT_FALSE(layers::moveToTop(doc, 0));
    EXPECT_FALSE(layers::toggleHidden(doc, 7));
    EXPECT_EQ(doc.history().undoCount(), 0);
    EXPECT_FALSE(doc.hasUnsavedChanges());
    EXPECT_EQ(changed.count(), 0);

    // The selection follows the marker acted on.
    ASSERT_TRUE(layers::exchangeWithPrevious(doc, 3));
    // D moved from index 3 to 2 by trading with C, and the selection went with it.
    EXPECT_EQ(names(doc.shapes()), "ABDC");
    EXPECT_EQ(doc.selectedIndex(), 2);
    EXPECT_EQ(doc.history().undoCount(), 1);
    EXPECT_TRUE(doc.hasUnsavedChanges());

    // A toggle keeps the selection where it was.
    ASSERT_TRUE(layers::toggleLocked(doc, 0));
    EXPECT_EQ(doc.selectedIndex(), 2);
    EXPECT_EQ(doc.history().undoCount(), 2);

    ASSERT_TRUE(layers::duplicate(doc, 1, QSizeF(1000, 700)));
    EXPECT_EQ(doc.shapeCount(), 5);
    EXPECT_EQ(doc.selectedIndex(), 4);
    EXPECT_EQ(doc.shapeAt(4).customName, QString("B (CÓPIA)"));

    // Each step takes back exactly one operation.
    ASSERT_TRUE(doc.undo().done);
    // The first undo removes the copy but leaves the lock, the second removes the lock but leaves
    // the exchange.
    EXPECT_EQ(doc.shapeCount(), 4);
    EXPECT_TRUE(doc.shapeAt(0).isLocked);
    ASSERT_TRUE(doc.undo().done);
    EXPECT_FALSE(doc.shapeAt(0).isLocked);
    EXPECT_EQ(names(doc.shapes()), "ABDC");
}

// Undo must restore the name along with the order, even though the later edit was not about names.
TEST(LayerOperationsOnDocument, ACustomNameSurvivesTheUndoOfALaterChange)
{
    EditingDocument doc;
    testsupport::loadShapes(doc, fourMarkers());
    ASSERT_TRUE(layers::rename(doc, 2, "  Canto superior "));
    ASSERT_TRUE(layers::moveToBottom(doc, 0));
    // Moving A to the bottom shifts the renamed marker from index 2 to 1; undoing the move brings
    // it back to 2.
    EXPECT_EQ(layers::displayName(doc.shapeAt(1)), "Canto superior");
    ASSERT_TRUE(doc.undo().done);
    EXPECT_EQ(doc.shapeAt(2).customName, QString("Canto superior"));
    ASSERT_TRUE(doc.undo().done);
    EXPECT_EQ(doc.shapeAt(2).customName, QString("C"));
}
