#pragma once

#include <QStringList>
#include <QWidget>

// Text in at most a given number of lines. It wraps between words, and
// anywhere inside a word that does not fit a line (a long address, a word
// without spaces), so it never asks for more width than it is given. When the
// text needs more lines, the last one shown ends with an ellipsis. Lines break
// and elide only between whole characters, and only whole lines are drawn.
// The colour is the palette's WindowText.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    ClampedText(const QString& text, int maxLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int maxLines() const { return m_maxLines; }
    // Horizontal alignment of each line (left by default).
    void setAlignment(Qt::Alignment alignment);

    // The lines drawn at `width`, without their trailing spaces.
    QStringList linesForWidth(int width) const;
    // True when the text does not fit `maxLines` lines of `width`.
    bool isElidedAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        bool elided = false;
    };
    Layout layoutFor(int width) const;

    QString m_text;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
