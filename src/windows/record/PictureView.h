#pragma once

#include <QScrollArea>

#include <optional>

class PictureBox;

// One picture of the image viewer: fitted to the area at first (a small one at its own size),
// or at a chosen zoom with scroll bars. Ctrl+wheel zooms in and out around the fitted size.
class PictureView : public QScrollArea {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    PictureBox* box() const { return box_; }

    // The whole picture in the area.
    void fit();
    // The picture at that scale (1: its own size), clamped to what the viewer allows.
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    // The chosen scale, or none while fitted.
    std::optional<double> zoom() const { return zoom_; }
    // The scale the picture is drawn at now (fitted or chosen); 0 without a picture.
    double shownScale() const;

    static constexpr double kMinZoom = 0.05;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kStep = 1.25;

signals:
    void zoomChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    PictureBox* box_;
    std::optional<double> zoom_;
};
