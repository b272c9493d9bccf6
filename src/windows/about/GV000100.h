#pragma once

#include <QDialog>

// The about window: name, version, disclaimer, the web service credit and its badge.
class GV000100 : public QDialog {
    Q_OBJECT
public:
    explicit GV000100(QWidget* parent = nullptr);
};
