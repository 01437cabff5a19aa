// Placeholder until the first SQL front-end source lands.
