#pragma once
// Makes the XML library run out of memory, for the tests and fuzz targets of how the shape engine
// reports it: while an object of this class lives, the library's allocations after the first `allowed`
// ones fail. It also counts what the library asks for, so a first run can tell a second where to fail.

#include <pugixml.hpp>

#include <cstddef>
#include <cstdlib>
#include <limits>

namespace vx::test {

class TFailingXMLAllocations {
  public:
    static constexpr size_t Unlimited = std::numeric_limits<size_t>::max();

    explicit TFailingXMLAllocations(size_t allowed = Unlimited)
        : FPreviousAllocate(pugi::get_memory_allocation_function()),
          FPreviousDeallocate(pugi::get_memory_deallocation_function()) {
        State() = {allowed, 0, false};
        pugi::set_memory_management_functions(Allocate, std::free);
    }
    ~TFailingXMLAllocations() {
        pugi::set_memory_management_functions(FPreviousAllocate, FPreviousDeallocate);
    }
    TFailingXMLAllocations(const TFailingXMLAllocations&) = delete;
    TFailingXMLAllocations& operator=(const TFailingXMLAllocations&) = delete;

    // Allocations asked for so far, failed ones included.
    size_t Asked() const { return State().Asked; }
    // Whether one failed.
    bool Failed() const { return State().Failed; }

  private:
    struct TState {
        size_t Allowed;
        size_t Asked;
        bool Failed;
    };
    // Main thread only, as the engine.
    static TState& State() {
        static TState state{Unlimited, 0, false};
        return state;
    }
    static void* Allocate(size_t size) {
        TState& state = State();
        if (state.Asked++ >= state.Allowed) {
            state.Failed = true;
            return nullptr;
        }
        return std::malloc(size);
    }

    pugi::allocation_function FPreviousAllocate;
    pugi::deallocation_function FPreviousDeallocate;
};

} // namespace vx::test
