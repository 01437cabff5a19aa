// Placeholder until the first automation source lands.
