#pragma once

// A mark that stays while the program runs, by which its installer sees that it must wait
// before it replaces the program's files: on Windows a named mutex in the user's session
// ("Local\jp.gavelo.Gavelo.running", which the installer opens by that name); elsewhere nothing.
// Any number of programs may hold it at once; it goes with the last of them.
class RunningMark {
public:
    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    void* handle_ = nullptr;
};
