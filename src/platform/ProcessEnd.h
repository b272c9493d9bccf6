#pragma once

// Ends the program with the exit code once all its work is done and stored, without the
// toolkit's and the system libraries' own end on Windows: there, after a PDF report, that end
// now and then never finishes (seen under wine), and the process would stay behind with the
// window gone, holding the program's running mark. Elsewhere it returns, and the program ends
// as usual.
int endProgram(int exitCode);
