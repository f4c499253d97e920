import logo from '../assets/kinetta.svg';

// Placeholder start screen until the application shell lands.
export function App() {
  return (
    <main className="starting">
      <img src={logo} width={76} height={76} alt="" />
      <h1>Kinetta</h1>
    </main>
  );
}
