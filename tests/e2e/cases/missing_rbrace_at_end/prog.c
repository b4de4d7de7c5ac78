main() {
