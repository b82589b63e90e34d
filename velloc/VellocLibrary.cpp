// The stream-format library. Its exported functions are added beside this file.
namespace velloc {
int LibraryRevision() { return 1; }
}  // namespace velloc
