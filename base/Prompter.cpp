/*
 * Holds the process-wide prompter as a pointer that starts at a file-local headless instance.
 * SetPrompter swaps it and falls back to that instance on null, so Prompter() always has an object
 * to return.
 */
#include "base/Prompter.h"

#include <cstdio>

namespace lw {

namespace {
class HeadlessPrompter : public TPrompter {
public:
    bool Confirm(const std::string&) override { return false; }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool CanAsk() const override { return false; }
};
HeadlessPrompter gHeadless;
TPrompter* gCurrent = &gHeadless;
}  // namespace

TPrompter& Prompter() { return *gCurrent; }
void SetPrompter(TPrompter* prompter) { gCurrent = prompter ? prompter : &gHeadless; }

}  // namespace lw
