// Nothing to run: this program links every object of framesig_suite with
// only the libraries the suite declares, so that a function the suite calls
// but only the command's own sources define fails the build here.
int main() {
  return 0;
}
