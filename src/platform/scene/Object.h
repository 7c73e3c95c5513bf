#pragma once
// Base of everything the runtime owns (game objects and components), and Ref<T>,
// a weak reference that turns null once its object has been destroyed.
#include <memory>
#include <string>

namespace ludo {

struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() {
    if (token_) token_->alive = false;
  }
  const std::shared_ptr<LifeToken>& Token() {
    if (!token_) token_ = std::make_shared<LifeToken>();
    return token_;
  }

 private:
  std::shared_ptr<LifeToken> token_;
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(T* object) : ptr_(object) {  // NOLINT: implicit by design, like a pointer
    if (object) token_ = object->Token();
  }
  T* Get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  void Reset() { token_.reset(); ptr_ = nullptr; }

 private:
  std::shared_ptr<LifeToken> token_;
  T* ptr_ = nullptr;
};

}  // namespace ludo
