// The objects through which a movie asks for services this engine's host does not offer: a screen
// reader (Accessibility) and socket connections (XMLSocket). Scripts find them as the classes they
// expect; every ask is answered as a player with no such service answers it.
#include "engine/script/Vm.h"

namespace swf::script {

namespace {

// No screen reader is ever running.
Value IsActive(Vm&, Object*, Args&) { return Value(false); }

Value XmlSocketConstruct(Vm&, Object* self, Args&)
{
    return self && self->kind == Object::Kind::Plain ? Value(self) : Value();
}

// connect(host, port): false, the ask failing at once (no connection is made, so onConnect never
// comes).
Value Connect(Vm&, Object*, Args&) { return Value(false); }

// onData(text): what a message becomes before onXML hears it; an XML document when the movie has
// the XML class, else the text itself.
Value OnData(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    Value message = Arg(args, 0);
    const Value xml = vm.GetProperty(vm.global, "XML");
    if (xml.IsObject() && xml.object->IsCallable()) {
        Args text{message};
        message = vm.Construct(xml, text);
    }
    Args one{message};
    vm.CallMethod(Value(self), "onXML", one);
    return Value();
}

} // namespace

void InstallHostServices(Vm& vm)
{
    Object* accessibility = vm.NewObject();
    Declare(vm, accessibility, {{"isActive", IsActive}, {"updateProperties", Nothing}, {"sendEvent", Nothing}});
    vm.Define(vm.global, "Accessibility", Value(accessibility));

    Object* socket = vm.NewObject();
    Declare(vm, socket, {{"connect", Connect}, {"send", Nothing}, {"close", Nothing}, {"onData", OnData}});
    vm.Define(vm.global, "XMLSocket", Value(vm.NewNative(XmlSocketConstruct, socket)));
}

} // namespace swf::script
