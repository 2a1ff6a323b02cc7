// LoadVars and loadVariables: name=value pairs read from a file and delivered on a later frame, the
// way a player delivers a download. Only local files load: a relative URL from the movie's folder,
// or a file: URL; the engine fetches nothing from the network, so such loads fail as a missing file.
#include "engine/script/Frame.h"
#include "engine/script/InputClasses.h"

#include <cctype>
#include <fstream>

namespace swf::script {

namespace {

const char* const kContentType = "application/x-www-form-urlencoded";

int Hex(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

std::string PercentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += char(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Whether the URL starts with a scheme ("http:", "file:"); a one-letter one is a drive ("C:").
bool HasScheme(const std::string& url, std::string& scheme)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon < 2)
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(url[i])) && url[i] != '+' && url[i] != '-' && url[i] != '.')
            return false;
    scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

std::string Escaped(Vm& vm, const Value& v)
{
    // through the global escape, as the player's own script does, so a movie's replacement applies
    Args args{v};
    const Value escape = vm.GetProperty(vm.global, "escape");
    return vm.ToString(escape.IsObject() && escape.object->IsCallable() ? vm.Call(escape, Value(), args) : v);
}

void StartLoad(Vm& vm, Object* target, const std::string& url)
{
    vm.Define(target, "_bytesLoaded", Value(0.0), DontEnum);
    vm.Define(target, "_bytesTotal", Value(), DontEnum);
    vm.Define(target, "loaded", Value(false), DontEnum);
    QueueLoad(vm, Value(target), url);
}

// Called as a function (this a clip, not a new object) it makes nothing.
Value Construct(Vm&, Object* self, Args&)
{
    return self && self->kind == Object::Kind::Plain ? Value(self) : Value();
}

Value Load(Vm& vm, Object* self, Args& args)
{
    if (!self || args.empty())
        return Value(false);
    StartLoad(vm, self, vm.ToString(args[0]));
    return Value(true);
}

// sendAndLoad(url, target, method): the answer goes to target. A local file takes no request, so
// only the load remains.
Value SendAndLoad(Vm& vm, Object* self, Args& args)
{
    if (!self || args.size() < 2 || !args[1].IsObject())
        return Value(false);
    StartLoad(vm, args[1].object, vm.ToString(args[0]));
    return Value(true);
}

// send(url, window, method): the variables go to the host as a page to open, in its query (the
// host opens pages with GET whatever the method).
Value Send(Vm& vm, Object* self, Args& args)
{
    if (!self || args.empty())
        return Value(false);
    std::string url = vm.ToString(args[0]);
    Args none;
    const std::string query = vm.ToString(vm.CallMethod(Value(self), "toString", none));
    if (!query.empty())
        url += (url.find('?') == std::string::npos ? "?" : "&") + query;
    RequestURL(vm, url, args.size() > 1 ? vm.ToString(args[1]) : std::string());
    return Value(true);
}

Value Decode(Vm& vm, Object* self, Args& args)
{
    if (!self || args.empty())
        return Value(false);
    DecodeVariables(vm, self, vm.ToString(args[0]));
    return Value();
}

Value ToString(Vm& vm, Object* self, Args&)
{
    if (!self)
        return Value(std::string());
    std::string out;
    for (const std::string& name : vm.Enumerate(self)) {
        if (out.size() > Limits::MaxStringLength)
            break;
        if (!out.empty())
            out += '&';
        out += Escaped(vm, Value(name)) + "=" + Escaped(vm, vm.GetProperty(self, name));
    }
    return Value(out);
}

Value GetBytesLoaded(Vm& vm, Object* self, Args&) { return self ? vm.GetProperty(self, "_bytesLoaded") : Value(); }
Value GetBytesTotal(Vm& vm, Object* self, Args&) { return self ? vm.GetProperty(self, "_bytesTotal") : Value(); }

// addRequestHeader(name, value) or addRequestHeader([name, value, ...]): kept in order for a
// request; local files take none.
Value AddRequestHeader(Vm& vm, Object* self, Args& args)
{
    if (!self || args.empty())
        return Value();
    Value list = vm.GetProperty(self, "_customHeaders");
    if (!list.IsObject() || list.object->kind != Object::Kind::Array) {
        list = Value(vm.NewArray());
        vm.Define(self, "_customHeaders", list, DontEnum);
    }
    std::vector<Value>& headers = list.object->elements;
    auto add = [&](const Value& name, const Value& value) {
        if (name.IsString() && value.IsString() && headers.size() + 2 <= Limits::MaxArrayLength) {
            headers.push_back(name);
            headers.push_back(value);
        }
    };
    if (args.size() >= 2) {
        add(args[0], args[1]);
    } else if (args[0].IsObject() && args[0].object->kind == Object::Kind::Array) {
        const std::vector<Value> pairs = args[0].object->elements;
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            add(pairs[i], pairs[i + 1]);
    }
    return Value();
}

// The default onData: text decoded into the object, then onLoad says whether it came.
Value OnData(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    const Value src = Arg(args, 0);
    Args result{Value(!src.IsUndefined())};
    if (!src.IsUndefined()) {
        Args text{src};
        vm.CallMethod(Value(self), "decode", text);
        vm.SetProperty(self, "loaded", Value(true));
    } else {
        vm.SetProperty(self, "loaded", Value(false));
    }
    vm.CallMethod(Value(self), "onLoad", result);
    return Value();
}

Value OnLoad(Vm&, Object*, Args&) { return Value(); }

} // namespace

std::optional<std::string> LocalFileOfUrl(const std::string& folder, std::string url)
{
    url = url.substr(0, url.find_first_of("?#"));
    if (url.empty())
        return std::nullopt;
    std::string scheme;
    if (HasScheme(url, scheme)) {
        if (scheme != "file")
            return std::nullopt; // the network is not the engine's
        std::string path = PercentDecoded(url.substr(5));
        if (path.rfind("//", 0) == 0) {
            // file://host/path: only the local host
            const size_t slash = path.find('/', 2);
            const std::string host = path.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (slash == std::string::npos || !(host.empty() || host == "localhost"))
                return std::nullopt;
            path = path.substr(slash);
        }
        return path.empty() || path[0] != '/' ? std::nullopt : std::optional<std::string>(path);
    }
    if (url[0] == '/')
        return PercentDecoded(url);
    if (folder.empty())
        return std::nullopt;
    return folder + (folder.back() == '/' ? "" : "/") + PercentDecoded(url);
}

void DecodeVariables(Vm& vm, Object* target, const std::string& text)
{
    Args one(1);
    const Value unescape = vm.GetProperty(vm.global, "unescape");
    auto decoded = [&](const std::string& s) {
        one[0] = Value(s);
        return unescape.IsObject() && unescape.object->IsCallable() ? vm.ToString(vm.Call(unescape, Value(), one)) : s;
    };
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find('&', i);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(i, end - i);
        const size_t eq = pair.find('=');
        const std::string name = decoded(pair.substr(0, eq));
        if (!name.empty())
            vm.SetProperty(target, name, Value(eq == std::string::npos ? std::string() : decoded(pair.substr(eq + 1))));
        i = end + 1;
    }
}

void QueueLoad(Vm& vm, Value target, const std::string& url)
{
    // a movie asking without end keeps a bounded queue: the oldest asks are answered first
    if (vm.pendingLoads.size() < 256)
        vm.pendingLoads.push_back({std::move(target), url});
}

std::vector<Object*> Vm::RunLoads()
{
    std::vector<Object*> filled;
    // an ask waits for the end of the next frame, as a download takes at least one
    std::vector<PendingLoad> due;
    for (auto it = pendingLoads.begin(); it != pendingLoads.end();) {
        if (it->waited) {
            due.push_back(std::move(*it));
            it = pendingLoads.erase(it);
        } else {
            it->waited = true;
            ++it;
        }
    }
    for (PendingLoad& load : due) {
        if (!load.target.IsObject())
            continue;
        Object* target = load.target.object;
        std::optional<std::string> text;
        if (const std::optional<std::string> path = LocalFileOfUrl(loadFolder, load.url)) {
            std::ifstream in(*path, std::ios::binary);
            if (in) {
                std::string data;
                char buf[65536];
                while (in && data.size() <= Limits::MaxStringLength) {
                    in.read(buf, sizeof buf);
                    data.append(buf, size_t(in.gcount()));
                }
                if (data.size() <= Limits::MaxStringLength && !in.bad())
                    text = std::move(data);
            }
        }
        if (text && text->rfind("\xEF\xBB\xBF", 0) == 0)
            text->erase(0, 3);
        if (target->kind == Object::Kind::Clip) {
            // loadVariables: the variables land on the clip, if it is still there
            if (text && TimelineOf(target)) {
                DecodeVariables(*this, target, *text);
                filled.push_back(target);
            }
            continue;
        }
        if (text) {
            const double size = double(text->size());
            Define(target, "_bytesLoaded", Value(size), DontEnum);
            Define(target, "_bytesTotal", Value(size), DontEnum);
        }
        CallHandler(Get(load.target, "onData"), load.target, Args{text ? Value(*text) : Value()});
    }
    return filled;
}

void InstallLoadVars(Vm& vm)
{
    Object* proto = vm.NewObject();
    Declare(vm, proto, {
        {"load", Load},
        {"send", Send},
        {"sendAndLoad", SendAndLoad},
        {"decode", Decode},
        {"toString", ToString},
        {"getBytesLoaded", GetBytesLoaded},
        {"getBytesTotal", GetBytesTotal},
        {"addRequestHeader", AddRequestHeader},
        {"onData", OnData},
        {"onLoad", OnLoad},
    });
    vm.Define(proto, "contentType", Value(std::string(kContentType)));
    vm.Define(vm.global, "LoadVars", Value(vm.NewNative(Construct, proto)));
}

} // namespace swf::script
