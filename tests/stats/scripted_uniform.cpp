// Link-time stand-in for the uniform source.
#include "scripted_uniform.hpp"

#include "stats/uniform_source.hpp"

// Draws pop scripted values in order and are counted, overruns included, so tests can check
// consumption exactly.
std::deque<Real> scriptedUniform;
int scriptedUniformCalls = 0;
int scriptedUniformOverruns = 0;

void ResetScriptedUniform() {
    scriptedUniform.clear();
    scriptedUniformCalls = 0;
    scriptedUniformOverruns = 0;
}

Real UniformSource(UniformState&) {
    ++scriptedUniformCalls;
    if (scriptedUniform.empty()) {
        ++scriptedUniformOverruns;
        // Alternating 0.75 and 0.5 gives r^2 = 0.25, an accepted point, so a rejection loop past
        // the script still ends.
        return (scriptedUniformOverruns % 2 == 1) ? 0.75L : 0.5L;
    }
    const Real u = scriptedUniform.front();
    scriptedUniform.pop_front();
    return u;
}
