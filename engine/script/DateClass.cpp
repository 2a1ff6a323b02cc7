// Date, in UTC: a movie's time zone is the machine's in a real player, but pictures and tests
// must not depend on the machine they run on.
#include "engine/script/Vm.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace swf::script {

namespace {

double DaysFromCivil(double y, double m, double d) // m 0-based
{
    y += std::floor(m / 12);
    m = std::fmod(m, 12);
    if (m < 0)
        m += 12;
    const int64_t yy = int64_t(y) - (m < 2 ? 1 : 0);
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t mp = (int64_t(m) + 10) % 12; // from March
    const int64_t doy = (153 * mp + 2) / 5 + int64_t(d) - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return double(era * 146097 + doe - 719468);
}

struct Civil { int64_t y; int m, d, h, min, s, ms, wday; };

Civil FromTime(double t)
{
    const double days = std::floor(t / 86400000.0);
    double rest = t - days * 86400000.0;
    int64_t z = int64_t(days) + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    Civil c;
    c.d = int(doy - (153 * mp + 2) / 5 + 1);
    c.m = int(mp < 10 ? mp + 2 : mp - 10);
    c.y = yoe + era * 400 + (c.m < 2 ? 1 : 0);
    c.h = int(rest / 3600000);
    rest -= c.h * 3600000.0;
    c.min = int(rest / 60000);
    rest -= c.min * 60000.0;
    c.s = int(rest / 1000);
    c.ms = int(rest - c.s * 1000.0);
    c.wday = int(((int64_t(days) % 7) + 11) % 7);
    return c;
}

double& Time(Object* self)
{
    static double none = std::nan("");
    if (!self || self->kind != Object::Kind::Date)
        return none;
    return self->primitive.number;
}

double Now()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

Value Construct(Vm& vm, Object*, Args& args)
{
    Object* o = vm.New(Object::Kind::Date, vm.dateProto);
    o->primitive = Value(0.0);
    if (args.empty()) {
        o->primitive.number = Now();
    } else if (args.size() == 1) {
        o->primitive.number = vm.ToNumber(args[0]);
    } else {
        double f[7] = {0, 0, 1, 0, 0, 0, 0};
        for (size_t i = 0; i < std::min<size_t>(7, args.size()); ++i)
            f[i] = vm.ToNumber(args[i]);
        if (f[0] >= 0 && f[0] < 100)
            f[0] += 1900;
        o->primitive.number = DaysFromCivil(f[0], f[1], f[2]) * 86400000.0 + f[3] * 3600000.0 + f[4] * 60000.0 + f[5] * 1000.0 + f[6];
    }
    return Value(o);
}

#define GETTER(name, expr) \
    Value name(Vm&, Object* self, Args&) { const double t = Time(self); if (std::isnan(t)) return Value(t); const Civil c = FromTime(t); (void)c; return Value(double(expr)); }
GETTER(GetFullYear, c.y)
GETTER(GetYear, c.y - 1900)
GETTER(GetMonth, c.m)
GETTER(GetDate, c.d)
GETTER(GetDay, c.wday)
GETTER(GetHours, c.h)
GETTER(GetMinutes, c.min)
GETTER(GetSeconds, c.s)
GETTER(GetMilliseconds, c.ms)
GETTER(GetTime, t)
#undef GETTER

Value GetTimezoneOffset(Vm&, Object*, Args&) { return Value(0.0); }

Value SetTime(Vm& vm, Object* self, Args& args)
{
    Time(self) = vm.ToNumber(Arg(args, 0));
    return Value(Time(self));
}

Value DateToString(Vm&, Object* self, Args&)
{
    const double t = Time(self);
    if (std::isnan(t))
        return Value("Invalid Date");
    const Civil c = FromTime(t);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT+0000 %lld", days[c.wday], months[c.m], c.d, c.h, c.min, c.s,
                  static_cast<long long>(c.y));
    return Value(buf);
}

Value Utc(Vm& vm, Object*, Args& args)
{
    double f[7] = {1970, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < std::min<size_t>(7, args.size()); ++i)
        f[i] = vm.ToNumber(args[i]);
    return Value(DaysFromCivil(f[0], f[1], f[2]) * 86400000.0 + f[3] * 3600000.0 + f[4] * 60000.0 + f[5] * 1000.0 + f[6]);
}

} // namespace

void InstallDate(Vm& vm)
{
    vm.dateProto = vm.NewObject();
    Object* ctor = vm.NewNative(Construct, vm.dateProto);
    Declare(vm, vm.dateProto, {
        {"getFullYear", GetFullYear}, {"getYear", GetYear}, {"getMonth", GetMonth}, {"getDate", GetDate},
        {"getDay", GetDay}, {"getHours", GetHours}, {"getMinutes", GetMinutes}, {"getSeconds", GetSeconds},
        {"getMilliseconds", GetMilliseconds}, {"getTime", GetTime}, {"valueOf", GetTime},
        {"getUTCFullYear", GetFullYear}, {"getUTCMonth", GetMonth}, {"getUTCDate", GetDate}, {"getUTCDay", GetDay},
        {"getUTCHours", GetHours}, {"getUTCMinutes", GetMinutes}, {"getUTCSeconds", GetSeconds},
        {"getUTCMilliseconds", GetMilliseconds}, {"getTimezoneOffset", GetTimezoneOffset},
        {"setTime", SetTime}, {"toString", DateToString},
    });
    Declare(vm, ctor, {{"UTC", Utc}});
    vm.Define(vm.global, "Date", Value(ctor));
}

} // namespace swf::script
