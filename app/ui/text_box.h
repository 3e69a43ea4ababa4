#pragma once

#include <QPlainTextEdit>

// A text field of several lines in the kit's input look (style::textInput,
// with the kit's focus ring). Tab and Shift+Tab move the focus on instead of
// typing a tab. setVisibleLines() sizes it in lines of its font; it then asks
// for its tallest height, giving up room only to a short window.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    // `radius` rounds the corners; the padding is `vertical` above and below,
    // `horizontal` at the sides.
    explicit TextBox(QWidget* parent = nullptr, int radius = 10, int vertical = 8, int horizontal = 10);

    // At least `minLines` and at most `maxLines` lines of the current font.
    void setVisibleLines(int minLines, int maxLines);
    // The height `lines` lines of the current font need, frame included.
    int heightForLines(int lines) const;

    QSize sizeHint() const override;

private:
    int m_padding;
};
