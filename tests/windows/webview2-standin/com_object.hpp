#pragma once
// The COM plumbing of the stand-in runtime. Every object exposes one vtable
// of the newest version of its interface that the SDK header knows (each
// version extends the one before, so one table serves every version a
// caller asks for). Slots the stand-in does not model answer E_NOTIMPL and
// are reported, so a shell that starts calling something new is noticed
// rather than silently satisfied.
#ifndef CINTERFACE
#define CINTERFACE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h.
#include <WebView2.h>
#include <objbase.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace kovatune::standin {

// Called for every slot without a model: "<kind> slot <n>".
void report_unmodelled(const char* kind, std::size_t slot);

// What a caller's interface pointer points at: the vtable, then the owner.
struct Face {
  const void* vtbl;
  void* owner;
  const char* kind;
};

template <typename T>
T* self(const void* iface) {
  return static_cast<T*>(static_cast<const Face*>(iface)->owner);
}

// Stores a function in a vtable member of another (ABI-equal) pointer type:
// on x64 every pointer argument travels the same way, so a handler typed
// with void* serves every interface's "This".
template <typename Member, typename Fn>
void set_slot(Member& member, Fn fn) {
  static_assert(sizeof(Member) == sizeof(Fn));
  std::memcpy(&member, &fn, sizeof fn);
}

template <std::size_t N>
HRESULT STDMETHODCALLTYPE unmodelled(void* iface) {
  report_unmodelled(static_cast<Face*>(iface)->kind, N);
  return E_NOTIMPL;
}

template <std::size_t... I>
void fill_unmodelled(unsigned char* slots, std::index_sequence<I...>) {
  using Fn = HRESULT(STDMETHODCALLTYPE*)(void*);
  const Fn fns[] = {&unmodelled<I>...};
  std::memcpy(slots, fns, sizeof fns);
}

// Reference-counted base of every stand-in object. T lists the interfaces it
// answers in T::kIids (null-terminated) and names itself in T::kKind.
template <typename T>
class ComObject {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // The interface pointer handed out (one reference is the creator's).
  template <typename I>
  I* as() {
    return reinterpret_cast<I*>(&face_);
  }
  void add_ref() { refs_.fetch_add(1); }
  void release() {
    if (refs_.fetch_sub(1) == 1) delete static_cast<T*>(this);
  }

  static HRESULT STDMETHODCALLTYPE query(void* iface, REFIID riid, void** out) {
    if (out == nullptr) return E_POINTER;
    for (const IID* const* iid = T::kIids; *iid != nullptr; ++iid) {
      if (IsEqualIID(riid, **iid)) {
        self<T>(iface)->add_ref();
        *out = iface;
        return S_OK;
      }
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add_ref_slot(void* iface) {
    auto* object = self<T>(iface);
    object->add_ref();
    return object->refs_.load();
  }
  static ULONG STDMETHODCALLTYPE release_slot(void* iface) {
    auto* object = self<T>(iface);
    const ULONG left = object->refs_.load() - 1;
    object->release();
    return left;
  }

  // A vtable with IUnknown filled in and every other slot unmodelled.
  template <typename Vtbl>
  static Vtbl base_vtbl() {
    Vtbl v;
    constexpr std::size_t slots = sizeof(Vtbl) / sizeof(void*);
    static_assert(slots * sizeof(void*) == sizeof(Vtbl));
    fill_unmodelled(reinterpret_cast<unsigned char*>(&v), std::make_index_sequence<slots>());
    set_slot(v.QueryInterface, &query);
    set_slot(v.AddRef, &add_ref_slot);
    set_slot(v.Release, &release_slot);
    return v;
  }

 protected:
  ~ComObject() = default;
  void set_vtbl(const void* vtbl) { face_ = {vtbl, static_cast<T*>(this), T::kKind}; }

 private:
  Face face_{nullptr, nullptr, nullptr};
  std::atomic<ULONG> refs_{1};
};

// Owning reference to a C-style COM interface.
template <typename I>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already holds.
  static Ref adopt(I* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static Ref share(I* p) {
    if (p != nullptr) unknown(p)->lpVtbl->AddRef(unknown(p));
    return adopt(p);
  }
  Ref(const Ref& other) : p_(other.p_) {
    if (p_ != nullptr) unknown(p_)->lpVtbl->AddRef(unknown(p_));
  }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() {
    if (p_ != nullptr) unknown(p_)->lpVtbl->Release(unknown(p_));
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: drops the held reference first.
  I** put() {
    *this = Ref();
    return &p_;
  }

 private:
  static IUnknown* unknown(I* p) { return reinterpret_cast<IUnknown*>(p); }
  I* p_ = nullptr;
};

}  // namespace kovatune::standin
