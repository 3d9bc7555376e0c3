/*
 * Keeps one SharedState, built on first use and reset in place.
 */
#include "state/shared_state.h"

namespace vu {

SharedState& Shared() {
  static SharedState state;
  return state;
}

void ResetShared() { Shared() = SharedState{}; }

}  // namespace vu
