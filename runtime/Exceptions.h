#pragma once
// The exception base of the whole program and the runtime's own exception classes.

#include <exception>
#include <new>
#include <string>

namespace vx {

class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

  private:
    std::string FMessage;
};

#define VX_DECLARE_EXCEPTION(Name, Base)                                                                     \
    class Name : public Base {                                                                               \
      public:                                                                                                \
        using Base::Base;                                                                                    \
    };

VX_DECLARE_EXCEPTION(EConvertError, Exception)
VX_DECLARE_EXCEPTION(EArgumentException, Exception)
VX_DECLARE_EXCEPTION(EListError, Exception)
VX_DECLARE_EXCEPTION(EThread, Exception)
VX_DECLARE_EXCEPTION(EOSError, Exception)
VX_DECLARE_EXCEPTION(EEncodingError, Exception)
VX_DECLARE_EXCEPTION(EInOutError, Exception)
VX_DECLARE_EXCEPTION(EStreamError, Exception)
VX_DECLARE_EXCEPTION(EFileStreamError, EStreamError)
VX_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
VX_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
VX_DECLARE_EXCEPTION(EReadError, EStreamError)
VX_DECLARE_EXCEPTION(EWriteError, EStreamError)
VX_DECLARE_EXCEPTION(EOutOfMemory, Exception)

// Runs work and answers what it answers; running out of memory there (std::bad_alloc) raises E with
// "Out of memory" instead, so that a layer's callers see its own kind of failure, in words.
template <class E, class Work> decltype(auto) RaisingOutOfMemoryAs(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw E("Out of memory");
    }
}

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of an errno value.
std::string SysErrorMessage(int errorCode);

} // namespace vx
