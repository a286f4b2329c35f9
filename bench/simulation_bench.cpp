// Placeholder: simulation benchmark.
int main() { return 0; }
