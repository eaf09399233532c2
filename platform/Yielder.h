#pragma once

namespace tarnwell {

// Lets the window process its pending events, then returns.
class Yielder {
  public:
    virtual ~Yielder() = default;
    virtual void Yield() = 0;
    // True for a yielder whose Yield does nothing: the scan then skips the calls.
    virtual bool DoesNothing() const { return false; }
    // A long operation the user may stop begins or ends. While one is going, a stop the
    // user asks for makes its next Yield throw OperationStopped.
    virtual void BeginStoppable() {}
    virtual void EndStoppable() {}
};

// Marks the lifetime of an operation the user may stop (see Yielder::BeginStoppable).
class StoppableOperation {
  public:
    explicit StoppableOperation(Yielder& yielder) : yielder_(yielder) { yielder_.BeginStoppable(); }
    ~StoppableOperation() { yielder_.EndStoppable(); }
    StoppableOperation(const StoppableOperation&) = delete;
    StoppableOperation& operator=(const StoppableOperation&) = delete;

  private:
    Yielder& yielder_;
};

}  // namespace tarnwell
