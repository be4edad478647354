#pragma once
// The named event handlers of a form or frame, which its layout binds to events by name.

#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tk {

// The methods of a form or frame that its layout binds to events by name ("OnClick =
// Button_DoExportClick"). A handler binds to an event of exactly its type.
class TEventHandlers {
  public:
    // A handler as a std::function of the event's type (TNotifyEvent, TMouseEvent ...).
    template <class F> void Register(const std::string& name, F handler) {
        static_assert(std::is_constructible_v<bool, F>, "handlers are std::function values");
        Add(name, std::any(std::move(handler)));
    }
    // A method of `self`: its parameter list gives the event type.
    template <class C, class R, class... A>
    void Register(const std::string& name, C* self, R (C::*method)(A...)) {
        Register(name, std::function<R(A...)>([self, method](A... args) -> R {
                     return (self->*method)(std::forward<A>(args)...);
                 }));
    }
    // Case-insensitive; nullptr when no handler has the name.
    const std::any* Find(const std::string& name) const;

  private:
    void Add(const std::string& name, std::any handler);
    std::vector<std::pair<std::string, std::any>> FHandlers;
};

// A root whose layout may bind its named handlers (forms and frames).
class IEventHandlerRoot {
  public:
    virtual ~IEventHandlerRoot() = default;
    virtual TEventHandlers& EventHandlers() = 0;
};
} // namespace tk
