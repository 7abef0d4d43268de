// Program entry: registrations, the diagnostic log, the application object.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/Log.h"
#include "main/App.h"
#include "main/ClassInit.h"
#include "db/DBImportSettings.h"

namespace {
void LogUnhandled() {
    std::string message = "unknown exception";
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
    }
    lw::TLog::Global().Error("Unhandled exception: " + message);
    std::fprintf(stderr, "loamwick: unhandled exception: %s\n", message.c_str());
    std::abort();
}
}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(LogUnhandled);
    try {
        lw::RegisterAllClasses();
        lw::TDBImportSettings::Load();
        lw::TDebugHelper::Attach();
        std::vector<std::string> args(argv + 1, argv + argc);
        lw::TLoamwick* app = lw::TLoamwick::Instance(args, argv[0]);
        if (!app) return 1;
        int status = app->Run();
        delete app;
        return status;
    } catch (const std::exception& e) {
        // A failure outside any command (the data folder cannot be made, ...):
        // a message and exit status 1, never an abort.
        std::fprintf(stderr, "loamwick: %s\n", e.what());
        return 1;
    }
}
