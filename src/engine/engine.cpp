// Anchor of the platform library while its backends are still arriving.
namespace engine {
int EngineVersion();
int EngineVersion() {
    return 1;
}
}  // namespace engine
