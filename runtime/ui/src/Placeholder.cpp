// Placeholder until the first UI source lands.
