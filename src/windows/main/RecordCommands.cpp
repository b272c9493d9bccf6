#include "RecordCommands.h"

#include "DbMNG.h"

namespace RecordCommands {
void edit(QWidget*, const QString&, const DbMNG&, int) {}
void remove(QWidget*, DbMNG&, int) {}
void exportCsv(QWidget*, const std::optional<QString>&, const DbMNG*) {}
} // namespace RecordCommands
