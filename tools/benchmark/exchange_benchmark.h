#pragma once

// The register's way in and out: the CSV import of the export of a whole register into an
// empty one, and the backup archive with its restore against a plain copy of the file.
void runExchangeBenchmark(int rowCount);
