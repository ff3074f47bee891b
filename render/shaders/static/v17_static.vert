void main() {
    staticEnd(staticBegin());
}
