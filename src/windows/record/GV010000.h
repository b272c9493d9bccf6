#pragma once

#include <QDialog>

// The auction record window: fetch mode (no arguments) or edit mode (a database file and an
// auction ID, the record loaded in the constructor). Shown modally.
class GV010000 : public QDialog {
    Q_OBJECT
public:
    explicit GV010000(QWidget* parent = nullptr);
    GV010000(const QString& dbFilePath, const QString& auctionID, QWidget* parent = nullptr);
    ~GV010000() override;
};
