// Date: a time in milliseconds since 1970 UTC, read and written in the machine's time zone as a
// real player does, or in UTC by the UTC methods.
#include "engine/script/Vm.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace swf::script {

namespace {

// Counts days from 1970-01-01 to a year, a 0-based month and a day. Months outside 0..11 first
// carry into the year: m = 13 gives the next year's month 1, and m = -1 gives the previous year's
// month 11. The count starts each year in March so the leap day comes last, and 400-year eras of
// 146097 days keep negative years exact. Check for 1970, 0, 1: yy = 1969, era = 4, yoe = 369, mp =
// 10, doy = 306, doe = 135080, and 4 * 146097 + 135080 - 719468 = 0.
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

// A moment split into fields: m is 0-based, d is 1-based, and wday runs from 0 = Sunday.
struct Civil { int64_t y; int m, d, h, min, s, ms, wday; };

// Inverse of DaysFromCivil. The day is found by floor division, so a time before 1970 falls on the
// day before with a positive remainder: t = -1 gives 1969-12-31 23:59:59.999.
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
    // Day 0 was a Thursday (4). Adding 11 keeps the remainder positive for negative days: day -1
    // gives 3 (Wednesday), and day -10 gives 1 (Monday).
    c.wday = int(((int64_t(days) % 7) + 11) % 7);
    return c;
}

// The Date object's stored milliseconds, by reference so setters can write them. For a null or
// non-Date object it returns a shared NaN, so the getters answer NaN.
double& Time(Object* self)
{
    static double none = std::nan("");
    if (!self || self->kind != Object::Kind::Date)
        return none;
    return self->primitive.number;
}

// Milliseconds since 1970 UTC by the system clock.
double Now()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The machine's offset from UTC at time t, in milliseconds (east positive).
double LocalOffset(double t)
{
    // Times that are not finite or lie beyond ±8.64e15 ms are read as UTC, with offset 0.
    if (!std::isfinite(t) || std::abs(t) > 8.64e15)
        return 0;
    const std::time_t seconds = std::time_t(std::floor(t / 1000));
    std::tm local{};
    // tm_gmtoff holds seconds east of UTC, so it is turned into milliseconds below.
    if (!localtime_r(&seconds, &local))
        return 0;
    return double(local.tm_gmtoff) * 1000.0;
}

// A local time made of fields back to UTC: the offset of the moment itself, found again once
// for the hour a change of summer time moves it by.
double FromLocal(double local)
{
    const double guess = local - LocalOffset(local);
    // The second lookup takes the offset at the guessed UTC moment. This counts when local time
    // read as UTC lies across a summer-time change from the true moment.
    return local - LocalOffset(guess);
}

// Fields in order: year, 0-based month, day, hours, minutes, seconds, ms. None is clipped, so
// hours = 25 carries into the next day.
double MakeTime(const double f[7])
{
    return DaysFromCivil(f[0], f[1], f[2]) * 86400000.0 + f[3] * 3600000.0 + f[4] * 60000.0 + f[5] * 1000.0 + f[6];
}

// Called with no arguments, it holds the current time. One argument is taken as milliseconds
// through ToNumber, so a date string is not parsed. Two or more arguments are local-time fields.
Value Construct(Vm& vm, Object*, Args& args)
{
    Object* o = vm.New(Object::Kind::Date, vm.dateProto);
    o->primitive = Value(0.0);
    if (args.empty()) {
        o->primitive.number = Now();
    } else if (args.size() == 1) {
        o->primitive.number = vm.ToNumber(args[0]);
    } else {
        // Missing fields default to day 1 and zero for the others.
        double f[7] = {0, 0, 1, 0, 0, 0, 0};
        for (size_t i = 0; i < std::min<size_t>(7, args.size()); ++i)
            f[i] = vm.ToNumber(args[i]);
        // Years 0..99 mean 1900..1999, so Date(99, 0) is January 1999.
        if (f[0] >= 0 && f[0] < 100)
            f[0] += 1900;
        o->primitive.number = FromLocal(MakeTime(f)); // the fields are local time
    }
    return Value(o);
}

// Each use defines a local getter and a UTC getter. The local one shifts t by the offset at that
// moment before splitting it. A NaN time passes through as NaN.
#define GETTER(name, utcName, expr) \
    Value name(Vm&, Object* self, Args&) { const double t = Time(self); if (std::isnan(t)) return Value(t); const Civil c = FromTime(t + LocalOffset(t)); (void)c; return Value(double(expr)); } \
    Value utcName(Vm&, Object* self, Args&) { const double t = Time(self); if (std::isnan(t)) return Value(t); const Civil c = FromTime(t); (void)c; return Value(double(expr)); }
GETTER(GetFullYear, GetUTCFullYear, c.y)
GETTER(GetYear, GetUTCYear, c.y - 1900)
GETTER(GetMonth, GetUTCMonth, c.m)
GETTER(GetDate, GetUTCDate, c.d)
GETTER(GetDay, GetUTCDay, c.wday)
GETTER(GetHours, GetUTCHours, c.h)
GETTER(GetMinutes, GetUTCMinutes, c.min)
GETTER(GetSeconds, GetUTCSeconds, c.s)
GETTER(GetMilliseconds, GetUTCMilliseconds, c.ms)
#undef GETTER

Value GetTime(Vm&, Object* self, Args&) { return Value(Time(self)); }

// Minutes to add to local time for UTC, as scripts expect it: -60 east of Greenwich by an hour.
Value GetTimezoneOffset(Vm&, Object* self, Args&)
{
    // An invalid date is given the offset at the current moment. LocalOffset counts east as
    // positive, so negating it gives -60 for one hour east.
    const double t = Time(self);
    return Value(-LocalOffset(std::isnan(t) ? Now() : t) / 60000.0);
}

// The setters: fields from `first` on (0 year .. 6 ms) replaced by the arguments given, as
// many as the method takes; the others kept.
Value SetFields(Vm& vm, Object* self, Args& args, int first, int most, bool utc)
{
    if (!self || self->kind != Object::Kind::Date)
        return Value();
    double t = Time(self);
    // A setter called with no arguments makes the date invalid.
    if (args.empty()) {
        Time(self) = std::nan("");
        return Value(Time(self));
    }
    // Only setFullYear and setUTCFullYear (first = 0) can revive an invalid date. They start again
    // from time 0, and every other setter leaves it NaN.
    if (std::isnan(t)) {
        if (first != 0)
            return Value(t);
        t = 0; // a year gives an invalid date a time again
    }
    // The old fields are split in local time for the local setters, using the offset at the
    // current value.
    const double offset = utc ? 0 : LocalOffset(t);
    const Civil c = FromTime(t + offset);
    double f[7] = {double(c.y), double(c.m), double(c.d), double(c.h), double(c.min), double(c.s), double(c.ms)};
    // Replaces up to `most` fields from `first` on. For example, setHours(h, m, s, ms) has first 3
    // and most 4 and fills f[3]..f[6]. Extra arguments are ignored.
    for (int i = 0; i < most && size_t(i) < args.size(); ++i)
        f[first + i] = vm.ToNumber(args[size_t(i)]);
    // Any field that is NaN or infinite makes the whole date invalid.
    for (double v : f)
        if (!std::isfinite(v)) {
            Time(self) = std::nan("");
            return Value(Time(self));
        }
    const double made = MakeTime(f);
    // A result beyond ±8.64e15 ms becomes NaN. Local fields are turned back to UTC.
    Time(self) = std::abs(made) > 8.64e15 ? std::nan("") : (utc ? made : FromLocal(made));
    return Value(Time(self));
}

// Each pair shares a first field and the number of arguments it takes: setFullYear takes year,
// month and day, and setMilliseconds takes one.
#define SETTER(name, utcName, first, most) \
    Value name(Vm& vm, Object* self, Args& args) { return SetFields(vm, self, args, first, most, false); } \
    Value utcName(Vm& vm, Object* self, Args& args) { return SetFields(vm, self, args, first, most, true); }
SETTER(SetFullYear, SetUTCFullYear, 0, 3)
SETTER(SetMonth, SetUTCMonth, 1, 2)
SETTER(SetDate, SetUTCDate, 2, 1)
SETTER(SetHours, SetUTCHours, 3, 4)
SETTER(SetMinutes, SetUTCMinutes, 4, 3)
SETTER(SetSeconds, SetUTCSeconds, 5, 2)
SETTER(SetMilliseconds, SetUTCMilliseconds, 6, 1)
#undef SETTER

// setYear: two-digit years are of the 1900s.
Value SetYear(Vm& vm, Object* self, Args& args)
{
    // Works on a copy so the caller's arguments stay as they were.
    Args a = args;
    if (!a.empty()) {
        const double y = vm.ToNumber(a[0]);
        if (y >= 0 && y < 100)
            a[0] = Value(y + 1900);
    }
    // Only the year is replaced (most = 1), in local time.
    return SetFields(vm, self, a, 0, 1, false);
}

Value SetTime(Vm& vm, Object* self, Args& args)
{
    // The number is stored as given, NaN included, with no range check.
    Time(self) = vm.ToNumber(Arg(args, 0));
    return Value(Time(self));
}

// The local time in the player's layout, with the year last: "Thu Jan 1 01:00:00 GMT+0100 1970"
// for t = 0 one hour east.
Value DateToString(Vm&, Object* self, Args&)
{
    const double t = Time(self);
    if (std::isnan(t))
        return Value("Invalid Date");
    const double offset = LocalOffset(t);
    const Civil c = FromTime(t + offset);
    // The size of the offset in whole minutes. Its sign is printed separately as '+' or '-'.
    const int minutes = int(std::lround(std::abs(offset) / 60000.0));
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %lld", days[c.wday], months[c.m], c.d, c.h, c.min,
                  c.s, offset < 0 ? '-' : '+', minutes / 60, minutes % 60, static_cast<long long>(c.y));
    return Value(buf);
}

// Date.UTC: the fields are read as UTC, with no two-digit-year rule and no range check. Fields not
// given default to 1970-01-01 00:00, so UTC() with no arguments returns 0.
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
    // Set on the machine before the constructor exists, because Construct takes the prototype from
    // vm.dateProto.
    vm.dateProto = vm.NewObject();
    Object* ctor = vm.NewNative(Construct, vm.dateProto);
    Declare(vm, vm.dateProto, {
        {"getFullYear", GetFullYear}, {"getYear", GetYear}, {"getMonth", GetMonth}, {"getDate", GetDate},
        {"getDay", GetDay}, {"getHours", GetHours}, {"getMinutes", GetMinutes}, {"getSeconds", GetSeconds},
        {"getMilliseconds", GetMilliseconds}, {"getTime", GetTime}, {"valueOf", GetTime},
        {"getUTCFullYear", GetUTCFullYear}, {"getUTCYear", GetUTCYear}, {"getUTCMonth", GetUTCMonth},
        {"getUTCDate", GetUTCDate}, {"getUTCDay", GetUTCDay}, {"getUTCHours", GetUTCHours},
        {"getUTCMinutes", GetUTCMinutes}, {"getUTCSeconds", GetUTCSeconds},
        {"getUTCMilliseconds", GetUTCMilliseconds}, {"getTimezoneOffset", GetTimezoneOffset},
        {"setTime", SetTime}, {"toString", DateToString},
        {"setFullYear", SetFullYear}, {"setYear", SetYear}, {"setMonth", SetMonth}, {"setDate", SetDate},
        {"setHours", SetHours}, {"setMinutes", SetMinutes}, {"setSeconds", SetSeconds},
        {"setMilliseconds", SetMilliseconds}, {"setUTCFullYear", SetUTCFullYear}, {"setUTCMonth", SetUTCMonth},
        {"setUTCDate", SetUTCDate}, {"setUTCHours", SetUTCHours}, {"setUTCMinutes", SetUTCMinutes},
        {"setUTCSeconds", SetUTCSeconds}, {"setUTCMilliseconds", SetUTCMilliseconds},
    });
    // UTC is a method of the constructor itself, not of the prototype. valueOf shares getTime, so
    // arithmetic on a Date sees its milliseconds.
    Declare(vm, ctor, {{"UTC", Utc}});
    vm.Define(vm.global, "Date", Value(ctor));
}

} // namespace swf::script
