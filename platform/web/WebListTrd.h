// The open-pages lister on a worker thread; the end handler takes FAddresses.
#pragma once

#include "platform/vcl/Thread.h"
#include "platform/web/TabSources.h"

#include <functional>

class TGetWebListThread : public TThread {
public:
    using TLister = std::function<QStringList()>;
    explicit TGetWebListThread(TLister lister = {}) : FLister(std::move(lister)) {}
    QStringList FAddresses;

protected:
    void Execute() override
    {
        // A lister given to the constructor replaces the system sources entirely.
        if (FLister) {
            FAddresses = FLister();
            return;
        }
        auto sources = SystemTabSources();
        // The sources vector owns the objects; the raw pointers are used only during the call
        // below, while it is alive.
        std::vector<TTabSource*> raw;
        for (auto& s : sources)
            raw.push_back(s.get());
        FAddresses = OpenPageAddresses(raw);
    }

private:
    TLister FLister;
};
