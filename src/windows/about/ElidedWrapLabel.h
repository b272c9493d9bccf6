#pragma once

#include <QLabel>

// A label of fixed size whose text wraps at the label's width, and whose last line that still
// fits ends in an ellipsis when the rest of the text does not.
class ElidedWrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedWrapLabel(const QString& text, QWidget* parent = nullptr);

    // The lines as drawn.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
