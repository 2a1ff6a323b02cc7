// The script machine's speed: a frame script of a million loop iterations (arithmetic on
// registers, a property read and write, a method call, string building), written by the test SWF
// writer, run without the per-frame budget; prints actions per second.
//   script_bench [ITERATIONS]
#include "engine/script/Vm.h"
#include "engine/swf/Movie.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <variant>

using namespace swf;
using swftest::ActionBuilder;

namespace {

class RootClip : public script::ActionTimeline {
public:
    int CurrentFrame() const override { return 1; }
    int TotalFrames() const override { return 1; }
    int FindLabel(const std::string&) const override { return 0; }
    void SetPlaying(bool) override {}
    void GotoFrame(int) override {}
    script::ActionTimeline* Parent() override { return nullptr; }
    script::ActionTimeline* Child(const std::string&, bool) override { return nullptr; }
    std::string Name() const override { return {}; }
    script::Object*& ScriptObject() override { return object; }
    script::Object* object = nullptr;
};

class Host : public script::ScriptHost {
public:
    explicit Host(RootClip& r) : root(r) {}
    script::ActionTimeline* Root() override { return &root; }
    script::ActionTimeline* Find(void*) override { return &root; }
    void Trace(const std::string& line) override { std::printf("trace: %s\n", line.c_str()); }
    double TimeMs() override { return 0; }
    RootClip& root;
};

// o = {x: 0}; o.f = function (a) { return a + 1; }; s = "";
// for (r1 = 0; r1 < N; r1++) { r2 = r1 * 2 + 1; o.x = o.x + r2; r3 = o.f(r1); if (r1 % 1000 == 0) s += "a"; }
// trace(o.x); trace(r3); trace(s.length);
std::vector<uint8_t> Script(int iterations)
{
    ActionBuilder f;
    f.PushRegister(1).PushInt(1).Op(0x47).Op(0x3E); // return a + 1 (a in register 1)
    ActionBuilder a;
    a.ConstantPool({"o", "x", "f", "s"});
    a.PushConstant(0).PushConstant(1).PushInt(0).PushInt(1).Op(0x43).Op(0x1D);           // o = {x: 0}
    a.PushConstant(0).Op(0x1C).PushConstant(2);
    a.Function2("", {{1, "a"}}, 2, 0x2 | 0x8 | 0x20, f.Body()).Op(0x4F);                  // o.f = function
    a.PushConstant(3).PushString("").Op(0x1D);                                           // s = ""
    a.PushInt(0).StoreRegister(1).Op(0x17);
    a.Label("top").PushRegister(1).PushInt(iterations).Op(0x48).Op(0x12).If("end");      // !(r1 < N)
    a.PushRegister(1).PushInt(2).Op(0x0C).PushInt(1).Op(0x47).StoreRegister(2).Op(0x17); // r2 = r1 * 2 + 1
    a.PushConstant(0).Op(0x1C).StoreRegister(0).PushConstant(1);                          // o.x = o.x + r2
    a.PushRegister(0).PushConstant(1).Op(0x4E).PushRegister(2).Op(0x47).Op(0x4F);
    a.PushRegister(1).PushInt(1).PushRegister(0).PushConstant(2).Op(0x52).StoreRegister(3).Op(0x17); // r3 = o.f(r1)
    a.PushRegister(1).PushInt(1000).Op(0x3F).PushInt(0).Op(0x49).Op(0x12).If("next");   // if (r1 % 1000 == 0)
    a.PushConstant(3).PushConstant(3).Op(0x1C).PushString("a").Op(0x47).Op(0x1D);         //   s += "a"
    a.Label("next").PushRegister(1).Op(0x50).StoreRegister(1).Op(0x17).Jump("top");       // r1++
    a.Label("end").PushConstant(0).Op(0x1C).PushConstant(1).Op(0x4E).Op(0x26);
    a.PushRegister(3).Op(0x26).PushConstant(3).Op(0x1C).PushString("length").Op(0x4E).Op(0x26);
    swftest::SwfWriter w(7);
    w.FrameCount(1).Tag(12, a.Finish()).ShowFrame().End();
    return w.Build();
}

} // namespace

int main(int argc, char** argv)
{
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    auto movie = DecodeMovie(Script(iterations));
    std::shared_ptr<const ActionBlock> block;
    for (const ControlTag& tag : movie->timeline.frames[0].tags)
        if (const auto* d = std::get_if<DoAction>(&tag))
            block = d->actions;
    if (!block) {
        std::fprintf(stderr, "script_bench: no script\n");
        return 1;
    }
    for (int round = 0; round < 3; ++round) {
        script::Vm vm(movie->version);
        RootClip root;
        Host host(root);
        vm.BeginFrame(host, 2000000000, 600000);
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const script::RunResult run = vm.Run(block, root);
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // CPU time as well: on a busy machine the wall clock counts other programs' turns too.
        std::printf("%d iterations: %d actions in %.3f s (%.3f s of CPU) = %.1f million actions/s (%.1f per CPU second)%s\n",
                    iterations, run.executed, seconds, cpu, run.executed / seconds / 1e6, run.executed / cpu / 1e6,
                    run.capped || run.aborted ? " (cut off)" : "");
    }
    return 0;
}
