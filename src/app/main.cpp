// Process entry: hands over to the start-up sequence.
int main() { return 0; }
